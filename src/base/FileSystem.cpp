#include "base/FileSystem.h"

#include "base/Error.h"
#include "base/Texts.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <limits>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace cf::fs {

bool sameFile(const QString &a, const QString &b)
{
    struct stat sa {}, sb {};
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void replaceWith(const QString &from, const QString &to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw Error(texts::CannotWriteFile.arg(QDir::toNativeSeparators(to))
                    + QStringLiteral("（%1）").arg(QString::fromLocal8Bit(std::strerror(errno))));
}

void removeLeftovers(const QString &folder, const QString &prefix)
{
    const QDir dir(folder);
    const QStringList names = dir.entryList({prefix + QLatin1Char('*')},
                                            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        qsizetype end = prefix.size();
        while (end < name.size() && name.at(end).isDigit() && name.at(end).unicode() < 128)
            ++end;
        bool ok = false;
        const qint64 pid = name.mid(prefix.size(), end - prefix.size()).toLongLong(&ok);
        if (!ok || pid <= 0 || pid > std::numeric_limits<pid_t>::max() || pid == ::getpid())
            continue;
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue; // still running (or not ours to ask)
        const QString path = dir.filePath(name);
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || st.st_uid != ::geteuid())
            continue;
        if (S_ISDIR(st.st_mode))
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }
}

QString wordSuffixOf(const QByteArray &head)
{
    if (head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) // an OLE compound file
        return QStringLiteral("doc");
    if (head.startsWith("{\\rtf"))
        return QStringLiteral("rtf");
    if (head.startsWith("PK\x03\x04")) // a zip; an OpenDocument names its type first
        return head.contains("application/vnd.oasis.opendocument.text") ? QStringLiteral("odt")
                                                                        : QStringLiteral("docx");
    return {};
}

} // namespace cf::fs
