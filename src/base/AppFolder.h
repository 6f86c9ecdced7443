#pragma once

#include <QString>
#include <QStringList>

namespace cf {

// The application folder: what the program calls "beside the executable".
// It is the executable's folder unless --home DIR or CHENGFENG_HOME names another.
class AppFolder
{
public:
    // Takes --home DIR (or --home=DIR) out of args and fixes the folder for this run.
    static void init(QStringList &args);
    static void setPath(const QString &path);
    static QString path();
    // A path inside the application folder; relative may use '/' or '\'.
    static QString file(const QString &relative);
    // Where a file the program writes lives: the application folder when it is
    // writable, else the user's configuration folder.
    static QString writableFile(const QString &name);

    static QString templateFolder() { return file(QStringLiteral("模板库")); }
};

} // namespace cf
