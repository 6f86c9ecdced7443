#include "shell/Settings.h"

#include "project/DocumentCycle.h"

#include "base/AppFolder.h"
#include "base/IniFile.h"

#include <QFileInfo>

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
    FilePath = ini.value(Section, QStringLiteral("FilePath"));
    if (FilePath.isEmpty())
        FilePath = defaultProjectFolder();
    // The lock password of shown templates is a setting beside the database keys; empty keeps the default.
    setProtectionPassword(ini.value(QStringLiteral("Database"), QStringLiteral("ProtectPassword")).trimmed());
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
    return AppFolder::file(QStringLiteral("我的工程"));
}

} // namespace cf
