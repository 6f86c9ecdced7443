#include "data/Passwords.h"

#include "base/Error.h"
#include "base/IniFile.h"
#include "data/Unscrambler.h"

namespace cf {

namespace {
QString overrides[3];

int slot(PasswordKind kind)
{
    return static_cast<int>(kind);
}

const QString SettingNames[3] = {QStringLiteral("ProjectKey"), QStringLiteral("LibraryKey"),
                                 QStringLiteral("ReferenceKey")};
} // namespace

QString Passwords::builtInScrambled(PasswordKind kind)
{
    switch (kind) {
    case PasswordKind::Project:
        return QStringLiteral("39759D62D1590DD56B30AC");
    case PasswordKind::Library:
        return QStringLiteral("39758A6CD1590DD56B30AC");
    case PasswordKind::Reference:
        return QStringLiteral("39759379DA2B0FD46B22E442F8091C");
    }
    return {};
}

QByteArray Passwords::password(PasswordKind kind)
{
    const QString &custom = overrides[slot(kind)];
    if (custom.isEmpty())
        return unscramble(builtInScrambled(kind));
    try {
        return unscramble(custom);
    } catch (const Error &) {
        // Named without its value: even a malformed key is not shown.
        throw Error(QStringLiteral("InfoConfig.ini 中 [Database] %1 的值不是有效的十六进制数字串，请改正或删去这一项。")
                        .arg(SettingNames[slot(kind)]));
    }
}

void Passwords::check(PasswordKind kind)
{
    password(kind);
}

void Passwords::setScrambled(PasswordKind kind, const QString &hex)
{
    overrides[slot(kind)] = hex.trimmed();
}

void Passwords::loadSettings(const QString &iniPath)
{
    const IniFile ini(iniPath);
    setScrambled(PasswordKind::Project, ini.value(QStringLiteral("Database"), QStringLiteral("ProjectKey")));
    setScrambled(PasswordKind::Library, ini.value(QStringLiteral("Database"), QStringLiteral("LibraryKey")));
    setScrambled(PasswordKind::Reference, ini.value(QStringLiteral("Database"), QStringLiteral("ReferenceKey")));
}

} // namespace cf
