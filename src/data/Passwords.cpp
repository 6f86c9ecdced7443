#include "data/Passwords.h"

#include "base/IniFile.h"
#include "data/Unscrambler.h"

namespace cf {

namespace {
QString overrides[3];

int slot(PasswordKind kind)
{
    return static_cast<int>(kind);
}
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
    return unscramble(custom.isEmpty() ? builtInScrambled(kind) : custom);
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
