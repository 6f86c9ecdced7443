#include "base/DiskSpace.h"

#include "base/Texts.h"

#include <QFile>
#include <QFileInfo>

#include <sys/statvfs.h>

namespace cf::disk {

qint64 freeBytes(const QString &path)
{
    QFileInfo info(path);
    const QString where = info.isDir() ? path : info.absolutePath();
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(where).constData(), &st) != 0)
        return -1;
    return qint64(st.f_bavail) * qint64(st.f_frsize);
}

QString writeFailure(const QString &path, qint64 needed)
{
    // A write that fails with less room than it needed has run out of room.
    constexpr qint64 little = 64 * 1024;
    const qint64 free = freeBytes(path);
    if (free >= 0 && free < std::max(needed, little))
        return DiskFullWriteMessage.arg(path);
    return texts::CannotWriteFile.arg(path);
}

} // namespace cf::disk
