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

const QString Usage = QStringLiteral("PROJECT.GZL NODE_ID FILE");

int runImport(const QStringList &args)
{
    expectArgs(args, 3, QStringLiteral("import"), Usage);
    const QString file = args[2];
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
    // What the file is decides before the office starts: no office for a picture.
    editing.checkImportFile(file, nullptr);
    HiddenOffice office;
    TreeNode *document = editing.ImportWordFile(parent, file, office.office());
    printLine(document->id);
    return 0;
}

const Registrar reg({QStringLiteral("import"), Usage,
                     QStringLiteral("把 Word 文件作为新的工程文档导入"),
                     QStringLiteral("NODE_ID 是文件夹或表格组时导入到其中，是表格时导入到它旁边；根节点不能导入。\n"
                                    "只导入文字处理程序能作为文字文档打开的文件（.doc、.docx、.rtf、.odt），"
                                    "有打开密码或已损坏的文件被拒绝（文字处理程序在后台运行）。\n"
                                    "文档名称是文件名去掉 .doc（.docx、.odt 去掉扩展名）。输出新文档的 ID。"),
                     runImport});

} // namespace
} // namespace cf::cli
