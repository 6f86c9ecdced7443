// info: the project information fields, listed and changed as the information dialog does.
#include "Cli.h"
#include "ProjectAccess.h"

#include "base/Error.h"
#include "project/ProjectSession.h"
#include "records/GcInfo.h"

#include <QHash>

#include <algorithm>

namespace cf::cli {

namespace {

const QString Usage = QStringLiteral("PROJECT.GZL [--from OTHER.GZL] [--set 名称=值 …]");

int runInfo(const QStringList &argsIn)
{
    QStringList args = argsIn;
    const QString from = takeOption(args, QStringLiteral("--from"));
    QList<QPair<QString, QString>> changes;
    auto hasSet = [&] {
        return std::any_of(args.begin(), args.end(), [](const QString &a) {
            return a == QLatin1String("--set") || a.startsWith(QLatin1String("--set="));
        });
    };
    while (hasSet()) {
        const QString set = takeOption(args, QStringLiteral("--set"));
        const int eq = set.indexOf(QLatin1Char('='));
        if (eq <= 0)
            throw Error(QStringLiteral("--set 需要 名称=值：%1").arg(set));
        changes.append({set.left(eq), set.mid(eq + 1)});
    }
    expectArgs(args, 1, QStringLiteral("info"), Usage);

    ProjectSession session;
    openProject(session, args[0], changes.isEmpty());
    ProjectFile &project = session.project();
    std::vector<InfoField> fields = project.shownInfo();

    if (!from.isEmpty()) {
        // "导入" and then the changes given, saved at once as "确定(&O)" does.
        for (const auto &[name, value] : changes) {
            if (std::none_of(fields.begin(), fields.end(), [&](const InfoField &f) { return f.name == name; }))
                throw Error(QStringLiteral("工程信息中没有名为“%1”的字段").arg(name));
            if (value.isEmpty())
                throw Error(QStringLiteral("字段“%1”的值不能为空").arg(name));
        }
        GcInfo info(session);
        info.load();
        info.loadFrom(from);
        for (const auto &[name, value] : changes)
            for (GcInfoItem &item : info.items)
                if (item.name == name)
                    item.value = value;
        info.save();
        fields = project.shownInfo();
    } else if (!changes.isEmpty()) {
        // Every name is checked before anything is written.
        QHash<QString, QString> values;
        for (const auto &[name, value] : changes) {
            const bool known = std::any_of(fields.begin(), fields.end(), [&](const InfoField &f) { return f.name == name; });
            if (!known)
                throw Error(QStringLiteral("工程信息中没有名为“%1”的字段").arg(name));
            // The dialog never stores an emptied value; say so rather than skip it silently.
            if (value.isEmpty())
                throw Error(QStringLiteral("字段“%1”的值不能为空").arg(name));
            values.insert(name, value);
        }
        Connection &db = project.connection();
        db.beginTransaction();
        try {
            for (InfoField &f : fields) {
                if (!values.contains(f.name))
                    continue;
                f.value = values.value(f.name);
                project.setInfo(f.id, f.value, f.refFlag);
            }
            db.commit();
        } catch (...) {
            try {
                db.rollback();
            } catch (const Error &) {
            }
            throw;
        }
    }

    for (const InfoField &f : fields)
        printRow({QString::number(f.id), f.name, f.value, f.refFlag, f.bookMark});
    return 0;
}

const Registrar reg({QStringLiteral("info"), Usage,
                     QStringLiteral("列出或修改工程信息（工程概况）"),
                     QStringLiteral("每行一个显示的字段，制表符分隔：ID、Name、Value、RefFlag、BookMark。\n"
                                    "--set 名称=值 按字段名称修改取值，可重复；全部修改在一个事务中完成，"
                                    "名称未知或取值为空时什么都不改。\n"
                                    "--from OTHER.GZL 如“导入”：取另一工程中同名字段的取值（不取实时刷新标志），"
                                    "再应用 --set，一起保存；OTHER 中没有的字段保持原值。"),
                     runInfo});

} // namespace
} // namespace cf::cli
