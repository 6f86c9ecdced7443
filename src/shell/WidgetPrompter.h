#pragma once

#include "base/Prompter.h"

namespace cf {

// The prompter of the windowed program: message boxes, the name box and file
// dialogs, each parented to the active window.
class WidgetPrompter : public Prompter
{
public:
    void information(const QString &text, const QString &caption) override;
    void error(const QString &text, const QString &caption) override;
    bool question(const QString &text, const QString &caption) override;
    Answer questionYesNoCancel(const QString &text, const QString &caption) override;
    bool inputText(const QString &caption, const QString &prompt, QString &text) override;
    QString saveFileName(const QString &title, const QString &filter, const QString &defaultSuffix,
                         const QString &start) override;
    QString openFileName(const QString &title, const QString &filter, const QString &start) override;
    QString folderName(const QString &title, const QString &start) override;

    // "desc|pattern|desc|pattern" -> Qt's "desc (pattern);;desc (pattern)". A
    // description that already ends in its pattern in brackets is kept as it is.
    // A filter without '|' is taken to be in Qt's form already.
    static QString qtFilter(const QString &filter);
};

} // namespace cf
