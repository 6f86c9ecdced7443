#pragma once

// Runs the built chengfeng-cli on an application folder, as a user would.
#include <QProcess>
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

} // namespace cf::test
