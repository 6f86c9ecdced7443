#pragma once

#include <QString>
#include <QStringList>

namespace cf {

// The application folder: what the program calls "beside the executable".
// It is the executable's folder unless --home DIR or CHENGFENG_HOME names another;
// installed, the executable lies in bin/ and the folder in share/chengfeng/.
class AppFolder
{
public:
    // The application folder of an executable in exeDir: exeDir itself when it
    // holds 模板库 (the build folder), else ../share/chengfeng when that exists.
    static QString locate(const QString &exeDir);
    // Takes --home DIR (or --home=DIR) out of args and fixes the folder for this run.
    static void init(QStringList &args);
    static void setPath(const QString &path);
    // Fixes the folder from the executable's folder, as init does without --home.
    static void setLocated(const QString &exeDir);
    static QString path();
    // A path inside the application folder; relative may use '/' or '\'.
    static QString file(const QString &relative);
    // Where a file the program writes lives: the application folder when it is
    // writable, else the user's configuration folder.
    static QString writableFile(const QString &name);

    // A folder the user saves into: the one in the application folder when that
    // is writable, else the one in the user's data folder, made when missing.
    static QString userFolder(const QString &name);
    // False when the folder belongs to someone else (an installed, read-only one).
    static bool isWritable();

    static QString templateFolder() { return file(QStringLiteral("模板库")); }
    // The user's own template libraries, searched after the shipped ones:
    // 模板库 in the user's data folder.
    static QString userTemplateFolder();
    // The library of that file name: the shipped one when it exists, else the
    // user's (which may not exist either).
    static QString templateLibrary(const QString &fileName);
};

} // namespace cf
