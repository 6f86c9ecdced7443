// recovery: the copies of edited documents that runs left unstored, listed and put back.
#include "Cli.h"
#include "ProjectAccess.h"

#include "base/Error.h"
#include "project/DocumentCycle.h"

namespace cf::cli {

namespace {

// Lists the recovery copies that DocumentCycle finds, or with --restore puts one of them back into
// its project. Both ways start from the same recoveryCopies list, and the number printed for a
// copy is its place there, which --restore takes as N. The listing goes out as rows or as one JSON
// array, while a restore prints a plain row with the project path and node ID.
const QString Usage = QStringLiteral("[--restore N] [--json]");

int runRecovery(const QStringList &argsIn)
{
    QStringList args = argsIn;
    const QString restore = takeOption(args, QStringLiteral("--restore"));
    const bool json = takeFlag(args, QStringLiteral("--json"));
    expectArgs(args, 0, QStringLiteral("recovery"), Usage);
    // Read afresh in each run, so N means a place in the list as it is now; copies that came or
    // went since the listing was printed can shift the numbers.
    const std::vector<RecoveryCopy> copies = DocumentCycle::recoveryCopies();
    if (!restore.isEmpty()) {
        const qint64 n = parseId(restore);
        // N counts from 1 and the vector from 0: with two copies, 2 picks copies[1] and 3 is
        // refused. The lower bound also keeps 0 from becoming a huge index in the cast to size_t.
        if (n < 1 || n > qint64(copies.size()))
            throw Error(QStringLiteral("没有第 %1 份恢复副本（共 %2 份，recovery 列出）").arg(restore).arg(copies.size()));
        const RecoveryCopy &copy = copies[size_t(n - 1)];
        // As the offer at the start: only over what the row held when the edits began.
        DocumentCycle::restoreRecoveryCopy(copy);
        printRow({copy.projectPath, QString::number(copy.id)});
        return 0;
    }
    JsonRows rows({QStringLiteral("number"), QStringLiteral("time"), QStringLiteral("project"), QStringLiteral("id"),
                   QStringLiteral("declined"), QStringLiteral("file"), QStringLiteral("record"), QStringLiteral("why")});
    qint64 number = 0;
    for (const RecoveryCopy &c : copies) {
        const QString time = c.time.toString(Qt::ISODate);
        ++number;
        if (json)
            rows.add({number, time, c.projectPath, c.id, c.declined, c.file, c.recordNow(), c.why()});
        else
            printRow({QString::number(number), time, c.projectPath, QString::number(c.id),
                      c.declined ? QStringLiteral("declined") : QStringLiteral("offered"), c.file, c.recordNow(), c.why()});
    }
    if (json)
        rows.print();
    return 0;
}

const Registrar reg({QStringLiteral("recovery"), Usage,
                     QStringLiteral("列出或放回恢复副本（没有保存进工程的修改）"),
                     QStringLiteral("每行一份，从旧到新，制表符分隔：序号、时间、工程文件、节点 ID、\n"
                                    "offered（启动时会提示）或 declined（已拒绝过）、副本文件、\n"
                                    "记录（工程现在的名称）、原因（程序没有正常结束，或保存为什么没能进行）。\n"
                                    "包括保存被拒绝时另存的副本（另一处已修改或删除了记录、工程文件已损坏）。\n"
                                    "正在运行的程序的副本不列出。\n"
                                    "--restore N 把第 N 份放回它的记录，如同启动时的提示中选“是”：只在记录仍是开始编辑时的内容时放回，\n"
                                    "否则什么都不改、副本保留；放回后副本删除。输出工程文件和节点 ID。\n"
                                    "--json：一个 JSON 数组，每份一个对象 {number, time, project, id, declined, file, record, why}。"),
                     runRecovery});

} // namespace
} // namespace cf::cli
