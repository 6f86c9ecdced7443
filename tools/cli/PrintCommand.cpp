// print: the printed archive of a project or of part of it.
#include "Cli.h"
#include "HiddenOffice.h"
#include "OutputProgress.h"
#include "ProjectAccess.h"
#include "SignOptions.h"

#include "base/Error.h"
#include "project/ProjectSession.h"
#include "records/ProjectOutput.h"

namespace cf::cli {

namespace {

const QString Usage = QStringLiteral("PROJECT.GZL [--node ID …] [--printer NAME] [--copies N] [--file OUT]");

int runPrint(const QStringList &argsIn)
{
    QStringList args = argsIn;
    const QStringList nodes = takeNodes(args);
    OutputHost::PrintOptions options;
    options.printer = takeOption(args, QStringLiteral("--printer"));
    options.toFile = takeOption(args, QStringLiteral("--file"));
    const QString copies = takeOption(args, QStringLiteral("--copies"));
    expectArgs(args, 1, QStringLiteral("print"), Usage);
    if (!copies.isEmpty()) {
        bool ok = false;
        options.copies = copies.toInt(&ok);
        if (!ok || options.copies < 1 || options.copies > 999)
            throw UsageError(QStringLiteral("份数不对：%1").arg(copies));
    }

    ProjectSession session;
    session.open(args[0], ProjectSession::ReadOnly);
    session.loadProjectTree();
    HiddenOffice office;
    ProjectOutput output(session, office.office());
    output.select(nodes);
    warnUnsigned(session, office.office(), nodes);
    OutputLines lines;
    return lines.end(output.print(options, lines));
}

const Registrar reg({QStringLiteral("print"), Usage,
                     QStringLiteral("连续打印工程（或所选节点下）的资料（在隐藏的文字处理器中）"),
                     QStringLiteral("按显示顺序打印；--printer：打印机名称（默认为系统默认打印机，\n"
                                    "没有这台打印机时报错）；--node ID：只打印这些节点及其下的资料（可重复）；\n"
                                    "--file OUT：打印到文件而不是打印机，每个资料一个文件 OUT-ID.扩展名。\n"
                                    "每个资料输出一行：ID 和页数，或 ID、error 和原因。\n"
                                    "工程有签名人时，先在标准错误列出还没有签名的签名位置。"),
                     runPrint});

} // namespace
} // namespace cf::cli
