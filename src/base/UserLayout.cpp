/*
 * Locates the user's layout file and turns a project's path into a settings group name. Nothing is
 * cached: each open() returns a new QSettings that the caller owns.
 */
#include "base/UserLayout.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace cf::userlayout {

QString path()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/chengfeng/layout.ini");
}

std::unique_ptr<QSettings> open()
{
    return std::make_unique<QSettings>(path(), QSettings::IniFormat);
}

QString projectGroup(const QString &projectPath)
{
    const QFileInfo info(projectPath);
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath() is empty when the file does not exist; the absolute path then serves,
    // with its links unresolved.
    const QString key = canonical.isEmpty() ? info.absoluteFilePath() : canonical;
    // A path is no key: its slashes would make groups of its own.
    return QStringLiteral("project-")
           + QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex());
}

} // namespace cf::userlayout
