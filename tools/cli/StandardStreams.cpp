// "-" as a file argument: standard input read into the run's work folder, files copied to standard output.
#include "Cli.h"

#include "base/Error.h"
#include "base/FileSystem.h"
#include "base/WorkDir.h"

#include <QFile>

#include <cstdio>

namespace cf::cli {

// Carries bytes between the standard streams and files in chunks of 64 KiB, so that code which
// works on paths can also serve "-". Input is gathered in memory up to maxBytes and only then
// written to a file in the work folder, which is created first if the run has none. The
// word-processor variant builds on that file and renames it by what its first bytes show. Failures
// are thrown as Error.
QString standardInputFile(const QString &name, qint64 maxBytes)
{
    if (WorkDir::path().isEmpty())
        WorkDir::create();
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        throw Error(QStringLiteral("无法读取标准输入"));
    QByteArray bytes;
    char buffer[1 << 16];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0)
            throw Error(QStringLiteral("无法读取标准输入：%1").arg(fs::systemErrorText(errno)));
        if (n == 0)
            break;
        // Tested before the append, so bytes never grows beyond maxBytes; input of exactly that
        // size still passes.
        if (bytes.size() + n > maxBytes)
            throw Error(QStringLiteral("标准输入太大（超过 %1 字节）").arg(maxBytes));
        bytes.append(buffer, n);
    }
    const QString path = WorkDir::file(name);
    fs::writeFile(path, bytes);
    return path;
}

QString standardInputWordFile(qint64 maxBytes)
{
    const QString path = standardInputFile(QStringLiteral("标准输入"), maxBytes);
    QFile f(path);
    const QByteArray head = f.open(QIODevice::ReadOnly) ? f.read(80) : QByteArray();
    f.close();
    // A stream has no file name to go by, so the suffix comes from the content; without a
    // recognized one the file ends in ".bin".
    const QString suffix = fs::wordSuffixOf(head);
    const QString named = path + QLatin1Char('.') + (suffix.isEmpty() ? QStringLiteral("bin") : suffix);
    if (!QFile::rename(path, named))
        throw Error(QStringLiteral("无法读取标准输入"));
    return named;
}

void copyToOutput(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("无法读取文件：%1\n%2").arg(path, fs::systemErrorText(errno)));
    char buffer[1 << 16];
    for (;;) {
        const qint64 n = f.read(buffer, sizeof buffer);
        if (n < 0)
            throw Error(QStringLiteral("无法读取文件：%1\n%2").arg(path, fs::systemErrorText(errno)));
        if (n == 0)
            break;
        writeOutput(buffer, size_t(n));
    }
}

} // namespace cf::cli
