#pragma once

// Runs the built chengfeng-cli on an application folder, as a user would.
#include "base/Error.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace cf::test {

struct CliRun
{
    int code; // -1 when the tool crashed or hung
    QString out, err;
};

inline CliRun runCli(const QString &home, const QStringList &args, int timeoutMs = 120000)
{
    QProcess p;
    p.start(QStringLiteral(CF_APP_DIR "/chengfeng-cli"), QStringList {QStringLiteral("--home"), home} + args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// runCli with input on the tool's standard input, closed after it.
inline CliRun runCliWithInput(const QString &home, const QStringList &args, const QByteArray &input, int timeoutMs = 120000)
{
    QProcess p;
    p.start(QStringLiteral(CF_APP_DIR "/chengfeng-cli"), QStringList {QStringLiteral("--home"), home} + args);
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// chengfeng-cli on the sample application folder: its standard output, trimmed.
// Throws cf::Error with its standard error when it fails.
inline QString sampleCli(const QStringList &args)
{
    const CliRun r = runCli(QStringLiteral(CF_APP_DIR), args, 60000);
    if (r.code != 0)
        throw Error(QStringLiteral("chengfeng-cli %1 failed: %2").arg(args.join(QLatin1Char(' ')), r.err));
    return r.out.trimmed();
}

// The id of a process that has ended (for names that killed runs leave).
inline qint64 endedProcessId()
{
    QProcess p;
    p.start(QStringLiteral("true"), {});
    p.waitForStarted();
    const qint64 pid = p.processId();
    p.waitForFinished();
    return pid;
}

// Holds path the way a project window does (a shared lock, from a process of
// another user's home and runtime folder) until holder ends; false when the
// hold did not come up.
inline bool holdAsAWindow(QProcess &holder, const QString &path, const QString &elsewhere)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), elsewhere);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), elsewhere);
    holder.setProcessEnvironment(env);
    holder.start(QStringLiteral("flock"), {QStringLiteral("--shared"), path, QStringLiteral("sh"), QStringLiteral("-c"),
                                           QStringLiteral("echo held; sleep 120")});
    return holder.waitForReadyRead(20000);
}

} // namespace cf::test
