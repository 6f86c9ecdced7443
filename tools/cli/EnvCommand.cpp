// env: the working environment report.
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

const QString UsageEnv = QStringLiteral("[--no-office] [--json]");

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

int runEnv(const QStringList &argsIn)
{
    QStringList args = argsIn;
    const bool noOffice = takeFlag(args, QStringLiteral("--no-office"));
    const bool json = takeFlag(args, QStringLiteral("--json"));
    expectArgs(args, 0, QStringLiteral("env"), UsageEnv);
    QList<Environment::Row> rows = Environment::systemRows(Environment::osText(), Environment::cpuText(),
                                                           Environment::displayText(), Environment::memory());
    if (!noOffice)
        rows += Environment::officeRows(askOffice());
    JsonRows out({QStringLiteral("name"), QStringLiteral("value")});
    for (const Environment::Row &row : rows) {
        if (json)
            out.add({row.name, row.value});
        else
            printRow({row.name, row.value});
    }
    if (json)
        out.print();
    return 0;
}

const Registrar regEnv({QStringLiteral("env"), UsageEnv, QStringLiteral("报告平台工作环境（与“平台工作环境”窗口相同的各行）"),
                        QStringLiteral("每行一项，制表符分隔：名称、值。操作系统、处理器、显卡、内存，\n"
                                       "以及本软件所用办公软件的名称、版本和状态。--no-office 时不启动办公软件。\n"
                                       "--json：一个 JSON 数组，每项一个对象 {name, value}。"),
                        runEnv});

} // namespace
} // namespace cf::cli
