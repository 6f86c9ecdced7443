#include "data/SideFile.h"

#include "base/Error.h"
#include "base/FileSystem.h"
#include "base/OpenWindows.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace cf {

DatabaseSideFile::DatabaseSideFile(const QString &target)
    : m_target(QFileInfo(target).absoluteFilePath())
{
    const QFileInfo info(m_target);
    if (!QDir(info.absolutePath()).exists())
        throw Error(QStringLiteral("目标文件夹不存在：%1").arg(QDir::toNativeSeparators(info.absolutePath())));
    const QString prefix = QStringLiteral(".%1.part-").arg(info.fileName());
    fs::removeLeftovers(info.absolutePath(), prefix);
    m_path = QDir(info.absolutePath()).filePath(prefix + QString::number(QCoreApplication::applicationPid()));
    discard();
}

DatabaseSideFile::~DatabaseSideFile()
{
    if (!m_committed)
        discard();
}

void DatabaseSideFile::commit()
{
    // Never a project a window has open (the output named as one).
    const instance::ReplacingHold hold(m_target, QStringLiteral("覆盖"));
    fs::replaceWith(m_path, m_target);
    m_committed = true;
}

void DatabaseSideFile::discard()
{
    QFile::remove(m_path);
    QFile::remove(m_path + QStringLiteral("-journal"));
}

} // namespace cf
