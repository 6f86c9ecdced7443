#pragma once

// A small file system of its own (a tmpfs), to fill up: a full disk without
// touching the machine's. Mounting needs root; where it is refused the test
// says why and skips.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

#include <sys/statvfs.h>
#include <unistd.h>

namespace cf::test {

class SmallDisk
{
public:
    // Mounts a tmpfs of sizeKb at folder (made when missing).
    SmallDisk(const QString &folder, int sizeKb) : m_folder(folder)
    {
        QDir().mkpath(folder);
        if (::geteuid() != 0) {
            m_failure = QStringLiteral("mounting a small file system needs root (uid %1)").arg(::geteuid());
            return;
        }
        QProcess mount;
        mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                              QStringLiteral("size=%1k").arg(sizeKb), QStringLiteral("tmpfs"), folder});
        if (!mount.waitForFinished(20000) || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0) {
            m_failure = QStringLiteral("mount -t tmpfs refused: ") + QString::fromLocal8Bit(mount.readAllStandardError()).trimmed();
            return;
        }
        m_mounted = true;
    }
    ~SmallDisk()
    {
        if (!m_mounted)
            return;
        QProcess umount;
        umount.start(QStringLiteral("umount"), {QStringLiteral("-l"), m_folder});
        umount.waitForFinished(20000);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return m_mounted; }
    QString failure() const { return m_failure; }
    QString path() const { return m_folder; }

    qint64 freeBytes() const
    {
        struct statvfs st {};
        if (::statvfs(QFile::encodeName(m_folder).constData(), &st) != 0)
            return -1;
        return qint64(st.f_bavail) * qint64(st.f_frsize);
    }

    // Empties the disk, then fills it up to freeKb kilobytes free.
    void leaveFree(qint64 freeKb)
    {
        QDir(m_folder).removeRecursively();
        QDir().mkpath(m_folder);
        const qint64 fill = freeBytes() - freeKb * 1024;
        if (fill <= 0)
            return;
        QFile filler(m_folder + QStringLiteral("/.filler"));
        if (!filler.open(QIODevice::WriteOnly))
            return;
        const QByteArray block(64 * 1024, '\0');
        for (qint64 left = fill; left > 0;) {
            const qint64 n = qMin<qint64>(left, block.size());
            if (filler.write(block.constData(), n) != n)
                break;
            left -= n;
        }
        filler.close();
    }

private:
    QString m_folder;
    QString m_failure;
    bool m_mounted = false;
};

} // namespace cf::test
