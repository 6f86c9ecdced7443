// export: the PDF archive of a project or of part of it.
#include "Cli.h"
#include "HiddenOffice.h"
#include "OutputProgress.h"
#include "ProjectAccess.h"
#include "SignOptions.h"

#include "base/Error.h"
#include "base/WorkDir.h"
#include "project/ProjectSession.h"
#include "records/ProjectOutput.h"

#include <QFileInfo>

namespace cf::cli {

namespace {

const QString Usage = QStringLiteral("PROJECT.GZL (OUT.pdf | --each DIR) [--node ID …] [--pdfa] ") + CertificateUsage;

int runExport(const QStringList &argsIn)
{
    QStringList args = argsIn;
    const QString each = takeOption(args, QStringLiteral("--each"));
    const QStringList nodes = takeNodes(args);
    const bool pdfA = takeFlag(args, QStringLiteral("--pdfa"));
    expectArgs(args, each.isEmpty() ? 2 : 1, QStringLiteral("export"), Usage);
    const std::optional<pdfsign::Certificate> certificate = takeCertificate();

    ProjectSession session;
    session.open(args[0], ProjectSession::ReadOnly);
    session.loadProjectTree();
    HiddenOffice office;
    ProjectOutput output(session, office.office());
    output.select(nodes);
    warnUnsigned(session, office.office(), nodes);
    if (certificate)
        output.finishPdf = [&](const QString &pdf) { pdfsign::signFile(pdf, *certificate); };
    // "-": the PDF goes to standard output, the record lines to standard error.
    const bool toOutput = each.isEmpty() && isStandardStream(args[1]);
    if (toOutput && WorkDir::path().isEmpty())
        WorkDir::create();
    const QString target = toOutput ? WorkDir::file(QStringLiteral("导出.pdf")) : args.value(1);
    OutputLines lines(toOutput);
    const OutputRun run = each.isEmpty() ? output.exportMerged(target, pdfA, lines)
                                         : output.exportEach(each, pdfA, lines);
    const int code = lines.end(run);
    if (toOutput && QFileInfo(target).isFile())
        copyToOutput(target);
    return code;
}

const Registrar reg({QStringLiteral("export"), Usage,
                     QStringLiteral("把工程（或所选节点下）的资料导出为 PDF（在隐藏的文字处理器中）"),
                     QStringLiteral("OUT.pdf：合并为一个 PDF（OUT.pdf 为 - 时写到标准输出，每个资料的一行改写到标准错误），书签与工程树相同（文件夹和分组为书签，\n"
                                    "每个资料指向它的第一页），文档标题为工程名称；\n"
                                    "--each DIR：每个资料一个 PDF，放在与工程树相同的文件夹结构中；\n"
                                    "--node ID：只导出这些节点及其下的资料（可重复）；--pdfa：PDF/A-2b。\n"
                                    "按显示顺序每个资料输出一行：ID 和页数，或 ID、error 和原因。\n"
                                    "有资料没有导出时退出码为 1，其余资料照常导出。工程文件只读不写。\n"
                                    "工程有签名人时，先在标准错误列出还没有签名的签名位置。\n")
                         + CertificateHelp,
                     runExport});

} // namespace
} // namespace cf::cli
