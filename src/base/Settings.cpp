#include "base/Settings.h"

#include "base/AppFolder.h"
#include "base/IniFile.h"

#include <QDir>
#include <algorithm>
#include <QFileInfo>
#include <QStandardPaths>

namespace cf {

namespace {
const QString Section = QStringLiteral("System");
const QString IniName = QStringLiteral("InfoConfig.ini");

} // namespace

void AppSettings::load(const QString &iniPath)
{
    const IniFile ini(iniPath);
    RefreshInfo = ini.intValue(Section, QStringLiteral("RefreshInfo"), 0) == 1;
    AutoDate = ini.intValue(Section, QStringLiteral("AutoDate"), 0) == 1;
    HistoryPercent = std::clamp(ini.intValue(Section, QStringLiteral("HistoryPercent"), 20), 0, 100);
    FilePath = ini.value(Section, QStringLiteral("FilePath"));
    if (FilePath.isEmpty())
        FilePath = defaultProjectFolder();
    ProtectPassword = ini.value(QStringLiteral("Database"), QStringLiteral("ProtectPassword")).trimmed();
    HomePage = ini.value(Section, QStringLiteral("HomePage")).trimmed();
    if (HomePage.isEmpty())
        HomePage = DefaultHomePage;
}

AppSettings &AppSettings::current()
{
    static AppSettings settings;
    return settings;
}

QString AppSettings::iniPath()
{
    const QString writable = AppFolder::writableFile(IniName);
    if (QFileInfo::exists(writable))
        return writable;
    const QString shipped = AppFolder::file(IniName);
    return QFileInfo::exists(shipped) ? shipped : writable;
}

QString AppSettings::defaultProjectFolder()
{
    const QString name = QStringLiteral("我的工程");
    if (AppFolder::isWritable())
        return AppFolder::file(name);
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Without a user-dirs file Qt answers ~/Documents; a Chinese desktop's folder is 文档.
    const QString chinese = QDir::home().filePath(QStringLiteral("文档"));
    if (documents.isEmpty() || (!QFileInfo(documents).isDir() && QFileInfo(chinese).isDir()))
        documents = chinese;
    return QDir(documents).filePath(name);
}

QString AppSettings::projectFolder() const
{
    if (FilePath == defaultProjectFolder() && !QFileInfo::exists(FilePath))
        QDir().mkpath(FilePath);
    return FilePath;
}

} // namespace cf
