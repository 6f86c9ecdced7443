// env-office: the office's part of env, asked by chengfeng-cli's env from
// here, where the office's libraries are. Not a command for the user.
#include "Cli.h"

#include "base/Error.h"
#include "base/WorkDir.h"
#include "document/OfficeProcess.h"
#include "environment/Environment.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

namespace cf::cli {

namespace {

// The office the tool drives, on its own profile (a temporary one when another run holds it).
Environment::Office askOffice()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir().mkpath(config);
    QString profile = QDir(config).filePath(QStringLiteral("office-profile-cli"));
    QLockFile lock(profile + QStringLiteral(".lock"));
    lock.setStaleLockTime(0);
    std::unique_ptr<QTemporaryDir> temporary;
    if (!lock.tryLock(0)) {
        temporary = std::make_unique<QTemporaryDir>(WorkDir::create() + QStringLiteral("profile-XXXXXX"));
        if (!temporary->isValid())
            throw Error(QStringLiteral("无法创建临时文件夹：%1").arg(WorkDir::path()));
        profile = temporary->path();
    }
    OfficeProcess::Options options;
    options.profileDir = profile;
    options.headless = true;
    OfficeProcess office(options);
    office.start();
    return Environment::office(&office);
}

// One row: the office's name and version (empty when it could not be asked).
int runEnvOffice(const QStringList &args)
{
    expectArgs(args, 0, QStringLiteral("env-office"), QString());
    const Environment::Office office = askOffice();
    printRow({office.name, office.version});
    return 0;
}

const Registrar reg({QStringLiteral("env-office"), QString(), QString(), QString(), runEnvOffice, true});

} // namespace
} // namespace cf::cli
