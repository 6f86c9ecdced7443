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
} // namespace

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
        home = QCoreApplication::applicationDirPath();
    setPath(home);
}

void AppFolder::setPath(const QString &path)
{
    folder() = QDir(path).absolutePath();
}

QString AppFolder::path()
{
    if (folder().isEmpty())
        setPath(QCoreApplication::applicationDirPath());
    return folder();
}

QString AppFolder::file(const QString &relative)
{
    QString rel = relative;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir(path()).filePath(rel);
}

QString AppFolder::writableFile(const QString &name)
{
    const QFileInfo dir(path());
    if (dir.isDir() && dir.isWritable())
        return file(name);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir().mkpath(config);
    return QDir(config).filePath(name);
}

} // namespace cf
