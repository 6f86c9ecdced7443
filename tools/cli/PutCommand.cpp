// put: a record's document replaced by a file, in one checked store.
#include "Cli.h"
#include "ProjectAccess.h"

#include "base/Error.h"
#include "data/ProjectFile.h"
#include "data/RecordHistory.h"
#include "data/Signers.h"
#include "project/ProjectSession.h"
#include "project/TreeEditing.h"

namespace cf::cli {

namespace {

const QString Usage = QStringLiteral("PROJECT.GZL DOC_ID FILE");
constexpr qint64 MaxInputBytes = qint64(1) << 30;

int runPut(const QStringList &args)
{
    expectArgs(args, 3, QStringLiteral("put"), Usage);
    ProjectSession session;
    session.open(args[0], ProjectSession::WritableTree);
    TreeNode *document = findNode(session, args[1]);
    if (!document->isDocument())
        throw Error(QStringLiteral("节点 %1 不是文档").arg(args[1]));
    SignerStore::requireNoSignatures(session.project().connection(), parseId(args[1]));
    const QString file = isStandardStream(args[2]) ? standardInputWordFile(MaxInputBytes) : args[2];
    // Only what the office opens as a text document, as 导入 takes it.
    TreeEditing(session).checkImportFile(file, nullptr);
    const qint64 id = parseId(args[1]);
    // Over what was read here: a store by the window in between is refused, not overwritten.
    const ProjectFile::StoredDocument stored = session.project().storedDocument(id);
    const history::StoreKind kind(history::Kind::Import);
    session.project().storeDocument(id, file, ProjectFile::contentHash(stored.bytes));
    printLine(document->id);
    return 0;
}

const Registrar reg({QStringLiteral("put"), Usage,
                     QStringLiteral("用文件替换工程中一个文档的内容"),
                     QStringLiteral("FILE 须是完整的 .doc、.docx、.rtf 或 .odt（- 为标准输入），如“导入”所收的文件。\n"
                                    "一次保存，只写这一个文档，只在它仍是读到时的内容时写入（窗口在此间保存过则拒绝）。\n"
                                    "窗口和 fill、insert 不打开的资料（有打开密码或已损坏）也可以这样换成完好的文件。\n"
                                    "输出 DOC_ID。"),
                     runPut});

} // namespace
} // namespace cf::cli
