#include "base/Prompter.h"

#include <cstdio>

namespace cf {

namespace {
Prompter *installed = nullptr;

void toStderr(const QString &caption, const QString &text)
{
    std::fprintf(stderr, "%s: %s\n", caption.toLocal8Bit().constData(), text.toLocal8Bit().constData());
}
} // namespace

Prompter &prompter()
{
    static ConsolePrompter fallback;
    return installed ? *installed : fallback;
}

void setPrompter(Prompter *p)
{
    installed = p;
}

void ConsolePrompter::information(const QString &text, const QString &caption)
{
    toStderr(caption, text);
}

void ConsolePrompter::error(const QString &text, const QString &caption)
{
    toStderr(caption, text);
}

bool ConsolePrompter::question(const QString &text, const QString &caption)
{
    toStderr(caption, text);
    return false;
}

bool ConsolePrompter::inputText(const QString &, const QString &, QString &)
{
    return false;
}

} // namespace cf
