#pragma once

#include "base/Prompter.h"

#include <QList>
#include <QStringList>

namespace cf::test {

// The tests' prompter: records every message, question and file dialog, and
// answers from queues (declining when a queue is empty). Install it with
// setPrompter, or use TestPrompter, which installs itself for its lifetime.
class RecordingPrompter : public Prompter
{
public:
    struct Message
    {
        QString kind, caption, text; // kind: information, error, question
    };

    void information(const QString &text, const QString &caption) override
    {
        messages << caption + QLatin1Char('|') + text;
        log.append({QStringLiteral("information"), caption, text});
    }
    void error(const QString &text, const QString &caption) override
    {
        messages << caption + QLatin1Char('|') + text;
        log.append({QStringLiteral("error"), caption, text});
    }
    bool question(const QString &text, const QString &caption) override
    {
        questions << text;
        log.append({QStringLiteral("question"), caption, text});
        return replies.isEmpty() ? answer : replies.takeFirst();
    }
    bool inputText(const QString &, const QString &, QString &text) override
    {
        if (answers.isEmpty())
            return false;
        text = answers.takeFirst();
        return true;
    }
    QString saveFileName(const QString &title, const QString &filter, const QString &suffix, const QString &start) override
    {
        dialogs << QStringList {title, filter, suffix, start};
        return nextFile();
    }
    QString openFileName(const QString &title, const QString &filter, const QString &start) override
    {
        dialogs << QStringList {title, filter, QString(), start};
        return nextFile();
    }
    QString folderName(const QString &title, const QString &start) override
    {
        dialogs << QStringList {title, QString(), QString(), start};
        return nextFile();
    }

    // The texts of everything shown, in order.
    QStringList texts() const
    {
        QStringList out;
        for (const Message &m : log)
            out << m.text;
        return out;
    }

    QStringList messages;       // "caption|text" of information and error messages
    QList<Message> log;         // every message and question
    QStringList questions;      // texts of the questions
    QList<bool> replies;        // answers of the questions, in order
    bool answer = false;        // the answer once replies is empty
    QStringList answers;        // entries of the name boxes, in order
    QStringList files;          // answers of the file dialogs, in order
    QList<QStringList> dialogs; // title, filter, suffix, start of each file dialog

private:
    QString nextFile() { return files.isEmpty() ? QString() : files.takeFirst(); }
};

// The recording prompter, installed while it lives.
class TestPrompter : public RecordingPrompter
{
public:
    TestPrompter() { setPrompter(this); }
    ~TestPrompter() override { setPrompter(nullptr); }
    TestPrompter(const TestPrompter &) = delete;
    TestPrompter &operator=(const TestPrompter &) = delete;
};

} // namespace cf::test
