// env: the working environment report.
#include "Cli.h"

#include "base/Error.h"
#include "environment/Environment.h"

#include <QProcess>

#include <cstdio>

namespace cf::cli {

namespace {

const QString UsageEnv = QStringLiteral("[--no-office] [--json]");

// The office the tool drives, as chengfeng-cli-office (where the office's
// libraries are) finds it; its failure is this command's.
Environment::Office askOffice()
{
    QProcess other;
    other.start(officeProgram(), {QStringLiteral("env-office")});
    other.closeWriteChannel();
    if (!other.waitForFinished(-1) && other.error() == QProcess::FailedToStart)
        throw Error(QStringLiteral("无法启动 %1").arg(officeProgram()));
    if (other.exitStatus() != QProcess::NormalExit || other.exitCode() != 0) {
        QString message = QString::fromLocal8Bit(other.readAllStandardError()).trimmed();
        const QString prefix = QStringLiteral("chengfeng-cli env-office: ");
        if (message.startsWith(prefix))
            message = message.mid(prefix.size());
        throw Error(message.isEmpty() ? QStringLiteral("%1 异常结束").arg(officeProgram()) : message);
    }
    // What the office said on its way, as when it ran in this process.
    const QByteArray said = other.readAllStandardError();
    std::fwrite(said.constData(), 1, size_t(said.size()), stderr);
    const QStringList fields = QString::fromUtf8(other.readAllStandardOutput()).trimmed().split(QLatin1Char('\t'));
    Environment::Office office;
    office.name = fields.value(0);
    office.version = fields.value(1);
    return office;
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
