#pragma once

#include <QByteArray>
#include <QString>

namespace cf {

// The three database passwords. Each is a setting holding the scrambled form;
// the default is the built-in value. The plain password exists only while a
// connection is opened and is never printed or logged.
enum class PasswordKind { Project, Library, Reference };

class Passwords
{
public:
    // The password to open a file of that kind.
    // A malformed setting throws an error that names it.
    static QByteArray password(PasswordKind kind);
    // Throws that error now, before an opening that would take any failure
    // for a file that cannot be opened.
    static void check(PasswordKind kind);
    // Replaces the scrambled setting for this run (empty restores the built-in value).
    static void setScrambled(PasswordKind kind, const QString &hex);
    // Reads section [Database] keys ProjectKey, LibraryKey, ReferenceKey of the
    // settings file, when present.
    static void loadSettings(const QString &iniPath);
    static QString builtInScrambled(PasswordKind kind);
};

} // namespace cf
