#pragma once

#include <QString>
#include <QStringList>

namespace cf {

// Every message box, question, name box and file dialog goes through this,
// so tests and the command-line tool can answer them.
class Prompter
{
public:
    virtual ~Prompter() = default;

    // Message with the information icon; caption "提示" unless given.
    virtual void information(const QString &text, const QString &caption = QStringLiteral("提示")) = 0;
    // Message with the error icon (a missing file: caption "询问").
    virtual void error(const QString &text, const QString &caption = QStringLiteral("询问")) = 0;
    // Yes/No question; true on Yes.
    virtual bool question(const QString &text, const QString &caption = QStringLiteral("提示")) = 0;
    enum class Answer { Yes, No, Cancel };
    // Yes/No/Cancel question with the information icon; one that cannot ask cancels.
    virtual Answer questionYesNoCancel(const QString &text, const QString &caption = QStringLiteral("提示"))
    {
        (void)text;
        (void)caption;
        return Answer::Cancel;
    }
    // The modal name box: true when confirmed, text then holds the entry.
    virtual bool inputText(const QString &caption, const QString &prompt, QString &text) = 0;
    // File dialogs; an empty result means cancelled. filter uses Qt's form ("澄枫资料软件 (*.GZL)").
    virtual QString saveFileName(const QString &title, const QString &filter, const QString &defaultSuffix,
                                 const QString &start) = 0;
    virtual QString openFileName(const QString &title, const QString &filter, const QString &start) = 0;
    virtual QString folderName(const QString &title, const QString &start) = 0;
};

// The answer of a command that is not built yet.
inline const QString NotYetMessage = QStringLiteral("此功能将在后续版本提供");

// The prompter in use. Defaults to one that writes messages to standard error
// and declines every question and dialog.
Prompter &prompter();
// Installs p (not owned); nullptr restores the default.
void setPrompter(Prompter *p);

class ConsolePrompter : public Prompter
{
public:
    void information(const QString &text, const QString &caption) override;
    void error(const QString &text, const QString &caption) override;
    bool question(const QString &text, const QString &caption) override;
    bool inputText(const QString &caption, const QString &prompt, QString &text) override;
    QString saveFileName(const QString &, const QString &, const QString &, const QString &) override { return {}; }
    QString openFileName(const QString &, const QString &, const QString &) override { return {}; }
    QString folderName(const QString &, const QString &) override { return {}; }
};

} // namespace cf
