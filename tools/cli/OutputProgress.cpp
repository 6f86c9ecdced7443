#include "OutputProgress.h"

#include "Cli.h"

#include <QTextStream>

#include <cstdio>
#include <unistd.h>

namespace cf::cli {

QStringList takeNodes(QStringList &)
{
    return takeOptions(QStringLiteral("--node"));
}

OutputLines::OutputLines(bool rowsToError)
    : m_terminal(isatty(STDERR_FILENO) == 1)
    , m_rowsToError(rowsToError)
{
}

bool OutputLines::starting(int index, int total, const QString &name)
{
    if (m_terminal) {
        const QByteArray line = QStringLiteral("\r\033[K[%1/%2] %3").arg(index + 1).arg(total).arg(name).toUtf8();
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        std::fflush(stderr);
        m_lineShown = true;
    }
    return true;
}

void OutputLines::finished(const OutputResult &r)
{
    clearLine();
    const QStringList row = r.error.isEmpty() ? QStringList {QString::number(r.id), QString::number(r.pages)}
                                              : QStringList {QString::number(r.id), QStringLiteral("error"), r.error};
    if (m_rowsToError) {
        const QByteArray line = row.join(QLatin1Char('\t')).toUtf8() + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    } else {
        printRow(row);
    }
}

void OutputLines::merging()
{
    if (m_terminal) {
        const QByteArray line = QStringLiteral("\r\033[K正在合并 PDF……").toUtf8();
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        m_lineShown = true;
    }
}

void OutputLines::clearLine()
{
    if (m_lineShown) {
        std::fputs("\r\033[K", stderr);
        m_lineShown = false;
    }
}

int OutputLines::end(const OutputRun &run)
{
    clearLine();
    const auto failed = run.failures();
    if (failed.empty())
        return 0;
    const QByteArray text = QStringLiteral("%1 个文档没有完成：\n%2\n").arg(failed.size()).arg(run.failureReport()).toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    return 1;
}

} // namespace cf::cli
