#include "base/AppFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace cf {

namespace {
QString &folder()
{
    static QString value;
    return value;
}

// An installed folder is the package's: never written, whoever runs the program
// (root may write anywhere).
bool &installed()
{
    static bool value = false;
    return value;
}
} // namespace

void AppFolder::setLocated(const QString &exeDir)
{
    const QString found = locate(exeDir);
    setPath(found);
    installed() = found != QDir(exeDir).absolutePath();
}

void AppFolder::init(QStringList &args)
{
    QString home;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--home") && i + 1 < args.size()) {
            home = args[i + 1];
            args.remove(i, 2);
            break;
        }
        if (args[i].startsWith(QLatin1String("--home="))) {
            home = args[i].mid(7);
            args.removeAt(i);
            break;
        }
    }
    if (home.isEmpty())
        home = qEnvironmentVariable("CHENGFENG_HOME");
    if (home.isEmpty())
        setLocated(QCoreApplication::applicationDirPath());
    else
        setPath(home);
}

void AppFolder::setPath(const QString &path)
{
    folder() = QDir(path).absolutePath();
    installed() = false;
}

QString AppFolder::path()
{
    if (folder().isEmpty())
        setLocated(QCoreApplication::applicationDirPath());
    return folder();
}

QString AppFolder::locate(const QString &exeDir)
{
    const QDir dir(exeDir);
    if (QFileInfo(dir.filePath(QStringLiteral("模板库"))).isDir())
        return dir.absolutePath();
    const QString installed = QDir::cleanPath(dir.absoluteFilePath(QStringLiteral("../share/chengfeng")));
    if (QFileInfo(installed).isDir())
        return installed;
    return dir.absolutePath();
}

bool AppFolder::isWritable()
{
    const QFileInfo dir(path());
    return !installed() && dir.isDir() && dir.isWritable();
}

QString AppFolder::userFolder(const QString &name)
{
    if (isWritable())
        return file(name);
    const QString own = QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(name);
    QDir().mkpath(own);
    return own;
}

QString AppFolder::userTemplateFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("模板库"));
}

QString AppFolder::templateLibrary(const QString &fileName)
{
    const QString shipped = QDir(templateFolder()).filePath(fileName);
    if (QFileInfo::exists(shipped))
        return shipped;
    const QString own = QDir(userTemplateFolder()).filePath(fileName);
    return QFileInfo::exists(own) ? own : shipped;
}

QString AppFolder::file(const QString &relative)
{
    QString rel = relative;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir(path()).filePath(rel);
}

QString AppFolder::writableFile(const QString &name)
{
    if (isWritable())
        return file(name);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir().mkpath(config);
    return QDir(config).filePath(name);
}

} // namespace cf
