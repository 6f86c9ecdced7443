#include "base/Progress.h"

namespace cf {

namespace {

ProgressView *&installed()
{
    static ProgressView *view = nullptr;
    return view;
}

bool &enabled()
{
    static bool on = true;
    return on;
}

ProgressView *view()
{
    return enabled() ? installed() : nullptr;
}

} // namespace

void SetProgressView(ProgressView *v)
{
    installed() = v;
}

void ShowProgress(const QString &title, int max)
{
    if (ProgressView *v = view())
        v->show(title, max);
}

void CloseProgress()
{
    if (ProgressView *v = view())
        v->close();
}

void SetProgressPosition(int value)
{
    if (ProgressView *v = view())
        v->setPosition(value);
}

void StepProgress(int count)
{
    if (ProgressView *v = view())
        v->step(count);
}

void SetProgressTitle(const QString &text)
{
    if (ProgressView *v = view())
        v->setTitle(text);
}

void SetProgressDetail(const QString &text)
{
    if (ProgressView *v = view())
        v->setDetail(text);
}

void SetProgressTitleMax(const QString &text, int max)
{
    if (ProgressView *v = view())
        v->setTitleMax(text, max);
}

void SetProgressWindowEnabled(bool on)
{
    if (!on)
        CloseProgress();
    enabled() = on;
}

} // namespace cf
