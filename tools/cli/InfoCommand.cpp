// info: the project information fields, listed and changed as the information dialog does.
#include "Cli.h"
#include "ProjectAccess.h"

#include "base/Error.h"
#include "project/ProjectSession.h"
#include "records/GcInfo.h"

#include <algorithm>

namespace cf::cli {

namespace {

const QString Usage = QStringLiteral("PROJECT.GZL [--from OTHER.GZL] [--set 名称=值 …] [--flag 名称=0|-1 …] [--json]");

int runInfo(const QStringList &argsIn)
{
    QStringList args = argsIn;
    const QString from = takeOption(args, QStringLiteral("--from"));
    const bool json = takeFlag(args, QStringLiteral("--json"));
    QList<QPair<QString, QString>> changes;
    for (const QString &set : takeOptions(QStringLiteral("--set"))) {
        const int eq = set.indexOf(QLatin1Char('='));
        if (eq <= 0)
            throw UsageError(QStringLiteral("--set 需要 名称=值：%1").arg(set));
        changes.append({set.left(eq), set.mid(eq + 1)});
    }
    // The dialog's check box: 实时刷新 on (-1) or off (0).
    QList<QPair<QString, QString>> flags;
    for (const QString &flag : takeOptions(QStringLiteral("--flag"))) {
        const int eq = flag.indexOf(QLatin1Char('='));
        const QString value = eq > 0 ? flag.mid(eq + 1) : QString();
        if (eq <= 0 || (value != QLatin1String("0") && value != QLatin1String("-1")))
            throw UsageError(QStringLiteral("--flag 需要 名称=0 或 名称=-1：%1").arg(flag));
        flags.append({flag.left(eq), value});
    }
    expectArgs(args, 1, QStringLiteral("info"), Usage);

    ProjectSession session;
    // Only a bare listing reads: "导入" writes what it takes, as "确定(&O)" does.
    const bool writes = !from.isEmpty() || !changes.isEmpty() || !flags.isEmpty();
    session.open(args[0], writes ? ProjectSession::Writable : ProjectSession::ReadOnly);
    ProjectFile &project = session.project();
    std::vector<InfoField> fields = project.shownInfo();

    if (writes) {
        // Every name is checked before anything is read from OTHER or written.
        for (const auto &[name, value] : changes + flags)
            if (std::none_of(fields.begin(), fields.end(), [&](const InfoField &f) { return f.name == name; }))
                throw Error(QStringLiteral("工程信息中没有名为“%1”的字段").arg(name));
        // The dialog's own steps: "导入", the edits (an emptied value is stored
        // as empty), "确定(&O)" in one transaction.
        GcInfo info(session);
        info.load();
        if (!from.isEmpty())
            info.loadFrom(from);
        for (const auto &[name, value] : changes)
            for (GcInfoItem &item : info.items)
                if (item.name == name)
                    item.value = value;
        for (const auto &[name, flag] : flags)
            for (GcInfoItem &item : info.items)
                if (item.name == name)
                    item.refFlag = flag;
        info.save();
        fields = project.shownInfo();
    }

    JsonRows rows({QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("value"), QStringLiteral("refFlag"),
                   QStringLiteral("bookmark")});
    for (const InfoField &f : fields) {
        if (json)
            rows.add({qint64(f.id), f.name, f.value, f.refFlag, f.bookMark});
        else
            printRow({QString::number(f.id), f.name, f.value, f.refFlag, f.bookMark});
    }
    if (json)
        rows.print();
    return 0;
}

const Registrar reg({QStringLiteral("info"), Usage,
                     QStringLiteral("列出或修改工程信息（工程概况）"),
                     QStringLiteral("每行一个显示的字段，制表符分隔：ID、Name、Value、RefFlag、BookMark。\n"
                                    "--set 名称=值 按字段名称修改取值，可重复；“名称=”把取值清空。全部修改在一个事务中完成，"
                                    "名称未知时什么都不改。\n"
                                    "--from OTHER.GZL 如“导入”：取另一工程中同名字段的取值（不取实时刷新标志），"
                                    "再应用 --set，一起保存；OTHER 中没有的字段保持原值。\n"
                                    "--flag 名称=-1 打开该字段的“实时刷新”，名称=0 关闭，可重复；与 --set 一起保存。\n"
                                    "--json：一个 JSON 数组，每个字段一个对象 {id, name, value, refFlag, bookmark}。"),
                     runInfo});

} // namespace
} // namespace cf::cli
