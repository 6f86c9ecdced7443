#pragma once

#include "base/Prompter.h"

#include <QStringList>

namespace cf::test {

// Records every message and answers questions and dialogs from a script.
class TestPrompter : public Prompter
{
public:
    struct Message
    {
        QString kind, caption, text;
    };

    TestPrompter() { setPrompter(this); }
    ~TestPrompter() override { setPrompter(nullptr); }

    void information(const QString &text, const QString &caption) override
    {
        messages.append({QStringLiteral("information"), caption, text});
    }
    void error(const QString &text, const QString &caption) override
    {
        messages.append({QStringLiteral("error"), caption, text});
    }
    bool question(const QString &text, const QString &caption) override
    {
        messages.append({QStringLiteral("question"), caption, text});
        return answer;
    }
    bool inputText(const QString &, const QString &, QString &) override { return false; }
    QString saveFileName(const QString &title, const QString &filter, const QString &suffix, const QString &start) override
    {
        dialogs << QStringList {title, filter, suffix, start};
        return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
    }
    QString openFileName(const QString &title, const QString &filter, const QString &start) override
    {
        dialogs << QStringList {title, filter, QString(), start};
        return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
    }
    QString folderName(const QString &title, const QString &start) override
    {
        dialogs << QStringList {title, QString(), QString(), start};
        return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
    }

    QStringList texts() const
    {
        QStringList out;
        for (const Message &m : messages)
            out << m.text;
        return out;
    }

    bool answer = false;
    QStringList fileNames;           // answers of the file dialogs, in order
    QList<QStringList> dialogs;      // title, filter, suffix, start of each dialog shown
    QList<Message> messages;
};

} // namespace cf::test
