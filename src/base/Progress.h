#pragma once

#include <QString>

// Progress of long loops on the user-interface thread (tree loads, deleting,
// the statistics run). The loops report here; the window that shows it belongs
// to the window layer, which installs it. Without one these do nothing, so the
// command-line tool and GUI-less code stay free of widgets.
namespace cf {

void ShowProgress(const QString &title, int max);
void CloseProgress();
void SetProgressPosition(int value);
void StepProgress(int count);
void SetProgressTitle(const QString &text);
void SetProgressDetail(const QString &text);
void SetProgressTitleMax(const QString &text, int max);

// Turns the installed view off (and closes it) or back on: the command-line tool
// and benchmarks have a widget application but no windows to show progress over.
void SetProgressWindowEnabled(bool enabled);

// What shows the progress. At most one is installed; it outlives every loop.
class ProgressView
{
public:
    virtual ~ProgressView() = default;
    virtual void show(const QString &title, int max) = 0;
    virtual void close() = 0;
    virtual void setPosition(int value) = 0;
    virtual void step(int count) = 0;
    virtual void setTitle(const QString &text) = 0;
    virtual void setDetail(const QString &text) = 0;
    virtual void setTitleMax(const QString &text, int max) = 0;
};

// nullptr removes the view.
void SetProgressView(ProgressView *view);

} // namespace cf
