// symbols: the symbol sets of the 符号 window.
#include "Cli.h"

#include "base/Error.h"
#include "libraries/SymbolSets.h"

namespace cf::cli {

namespace {

// Lists the symbol sets or, when an argument picks one, the symbols in it. Either way the rows are
// printed at once as text, or gathered in JsonRows and printed together after the loop, since
// --json promises a single array.
const QString Usage = QStringLiteral("[SET] [--json]");

int runSymbols(const QStringList &argsIn)
{
    QStringList args = argsIn;
    const bool json = takeFlag(args, QStringLiteral("--json"));
    // SET may be left out, so the count is checked only when there is more than one argument.
    if (args.size() > 1)
        expectArgs(args, 1, QStringLiteral("symbols"), Usage);
    const std::vector<signs::Set> &sets = signs::sets();
    if (args.isEmpty()) {
        JsonRows rows({QStringLiteral("number"), QStringLiteral("caption"), QStringLiteral("key"), QStringLiteral("count")});
        const std::vector<QStringList> all = signs::allItems();
        for (size_t i = 0; i < sets.size(); ++i) {
            // The two lists are matched by index: allItems must give one entry for each set, in
            // the order of sets.
            const qint64 count = all[i].size();
            // The number column is this index and starts at 0.
            if (json)
                rows.add({qint64(i), sets[i].caption, sets[i].key, count});
            else
                printRow({QString::number(i), sets[i].caption, sets[i].key, QString::number(count)});
        }
        if (json)
            rows.print();
        return 0;
    }
    // A null result is an unknown set, reported as a failed operation and not as a usage error.
    const signs::Set *set = signs::findSet(args[0]);
    if (!set)
        throw Error(QStringLiteral("没有这组符号：%1（symbols 列出各组）").arg(args[0]));
    const QStringList items = signs::items(*set);
    JsonRows rows({QStringLiteral("symbol")});
    for (const QString &item : items) {
        if (json)
            rows.add({item});
        else
            printLine(item);
    }
    if (json)
        rows.print();
    return 0;
}

const Registrar reg({QStringLiteral("symbols"), Usage,
                     QStringLiteral("列出“符号”窗口的各组符号，或一组中的符号"),
                     QStringLiteral("没有 SET 时每组一行，制表符分隔：序号、名称、键、符号个数。\n"
                                    "SET 是序号、名称（如“单位符号”）或键（如 UnitString）：每行一个符号，按窗口中的顺序。\n"
                                    "符号来自应用程序文件夹的 特殊字符/SpecialSign.ini。\n"
                                    "--json：一个 JSON 数组，每组一个对象 {number, caption, key, count}，或每个符号一个对象 {symbol}。"),
                     runSymbols});

} // namespace
} // namespace cf::cli
