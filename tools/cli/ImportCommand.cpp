// import: "导入WORD文档" on a node, without the window.
#include "Cli.h"
#include "HiddenOffice.h"
#include "ProjectAccess.h"

#include "base/Error.h"
#include "project/ProjectSession.h"
#include "project/TreeEditing.h"

#include <QFileInfo>

namespace cf::cli {

namespace {

const QString Usage = QStringLiteral("PROJECT.GZL NODE_ID FILE [--name NAME]");
constexpr qint64 MaxInputBytes = qint64(1) << 30;

int runImport(const QStringList &args)
{
    const QStringList names = takeOptions(QStringLiteral("--name"));
    expectArgs(args, 3, QStringLiteral("import"), Usage);
    if (names.size() > 1)
        throw UsageError(QStringLiteral("--name 只能给一次\n用法：chengfeng-cli import ") + Usage);
    // A stream has no file name to name the record by.
    const QString name = names.isEmpty() ? QString() : TreeEditing::trimName(names.first());
    if (isStandardStream(args[2]) && names.isEmpty())
        throw UsageError(QStringLiteral("从标准输入导入时须用 --name 给出文档名称\n用法：chengfeng-cli import ") + Usage);
    if (!names.isEmpty() && name.isEmpty())
        throw UsageError(QStringLiteral("--name 的名称是空白的\n用法：chengfeng-cli import ") + Usage);
    ProjectSession session;
    session.open(args[0], ProjectSession::WritableTree);
    TreeNode *focused = findNode(session, args[1]);
    TreeEditing editing(session);
    // The root's refusal has already been told through the prompter (standard error).
    TreeNode *parent = editing.importParent(focused);
    if (!parent) {
        if (!focused->isRoot())
            throw Error(QStringLiteral("节点 %1 不能导入文档").arg(focused->id));
        return 1;
    }
    const QString file = isStandardStream(args[2]) ? standardInputWordFile(MaxInputBytes) : args[2];
    // What the file is decides before the office starts: no office for a picture.
    editing.checkImportFile(file, nullptr);
    HiddenOffice office;
    TreeNode *document = editing.ImportWordFile(parent, file, office.office(), name);
    printLine(document->id);
    return 0;
}

const Registrar reg({QStringLiteral("import"), Usage,
                     QStringLiteral("把 Word 文件作为新的工程文档导入"),
                     QStringLiteral("NODE_ID 是文件夹或表格组时导入到其中，是表格时导入到它旁边；根节点不能导入。\n"
                                    "只导入文字处理程序能作为文字文档打开的文件（.doc、.docx、.rtf、.odt），"
                                    "有打开密码或已损坏的文件被拒绝（文字处理程序在后台运行）。\n"
                                    "文档名称是文件名去掉 .doc（.docx、.odt 去掉扩展名），给了 --name 时是 NAME（去掉首尾空白）。\n"
                                    "FILE 为 - 时从标准输入读入文件，这时必须给 --name（否则是命令行错误，退出状态 2）。\n"
                                    "输出新文档的 ID。"),
                     runImport});

} // namespace
} // namespace cf::cli
