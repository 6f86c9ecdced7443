// mkref, clauses, phrases: the clause library and the comment phrase library.
#include "Cli.h"

#include "base/Error.h"
#include "libraries/ReferenceBuilder.h"
#include "libraries/ReferenceLibrary.h"

#include <QFileInfo>

#include <cstdio>

namespace cf::cli {

namespace {

const QString UsageMkref = QStringLiteral("SOURCE_DIR OUT.GDB");
const QString UsageClauses = QStringLiteral("TWK.GDB 1|2 [--id N] [--json]");
const QString UsagePhrases = QStringLiteral("PYK.GDB [PAGE] [--id N] [--json]");

int runMkref(const QStringList &args)
{
    expectArgs(args, 2, QStringLiteral("mkref"), UsageMkref);
    const ReferenceBuilder::Summary s = ReferenceBuilder::build(args[0], args[1]);
    std::fprintf(stderr, "%s\n",
                 QStringLiteral("%1: %2，%3 张表，%4 个标题")
                     .arg(args[1], s.kind == ReferenceBuilder::Kind::Clauses ? QStringLiteral("条文库")
                                                                            : QStringLiteral("评语库"))
                     .arg(s.tables)
                     .arg(s.titles)
                     .toLocal8Bit()
                     .constData());
    return 0;
}

void openLibrary(ReferenceLibrary &library, const QString &path)
{
    if (!QFileInfo(path).isFile())
        throw Error(QStringLiteral("文件不存在：%1").arg(path));
    try {
        library.open(path);
    } catch (const DatabaseError &e) {
        throw Error(QStringLiteral("无法打开 %1：%2").arg(path, e.message()));
    }
}

// Titles as "depth, ID, Name" in display order, or with an ID the text of that row.
template<typename Titles, typename Text>
int listOrShow(const QString &id, bool json, Titles titles, Text text)
{
    if (id.isEmpty()) {
        const ReferenceTree tree = titles();
        JsonRows rows({QStringLiteral("depth"), QStringLiteral("id"), QStringLiteral("name")});
        for (int i : tree.displayOrder()) {
            const auto &row = tree.nodes()[size_t(i)].row;
            if (json)
                rows.add({qint64(tree.depth(i)), qint64(row.id), row.name});
            else
                printRow({QString::number(tree.depth(i)), QString::number(row.id), row.name});
        }
        if (json)
            rows.print();
        return 0;
    }
    bool ok = false;
    const qint64 n = id.toLongLong(&ok);
    if (!ok)
        throw UsageError(QStringLiteral("ID 必须是数字：%1").arg(id));
    // An ID that is not there is an error, where an empty text is not.
    const ReferenceTree tree = titles();
    if (!tree.hasId(n))
        throw Error(QStringLiteral("没有 ID 为 %1 的条目").arg(n));
    const QStringList lines = ReferenceLibrary::lines(text(n));
    if (json) {
        JsonRows rows({QStringLiteral("id"), QStringLiteral("text")});
        rows.add({n, lines.join(QLatin1Char('\n'))});
        rows.print();
        return 0;
    }
    for (const QString &line : lines)
        printLine(line);
    return 0;
}

int runClauses(const QStringList &argsIn)
{
    QStringList args = argsIn;
    const QString id = takeOption(args, QStringLiteral("--id"));
    const bool json = takeFlag(args, QStringLiteral("--json"));
    expectArgs(args, 2, QStringLiteral("clauses"), UsageClauses);
    const clauses::Mode *mode = clauses::mode(args[1].toInt());
    if (!mode)
        throw UsageError(QStringLiteral("模式必须是 1（条文规范库）或 2（条文评语库）：%1").arg(args[1]));
    ReferenceLibrary library;
    openLibrary(library, args[0]);
    try {
        return listOrShow(id, json, [&] { return clauses::titles(library, *mode); },
                          [&](qint64 n) { return clauses::text(library, *mode, n); });
    } catch (const DatabaseError &e) {
        throw Error(QStringLiteral("无法读取 %1：%2").arg(args[0], e.message()));
    }
}

int runPhrases(const QStringList &argsIn)
{
    QStringList args = argsIn;
    const QString id = takeOption(args, QStringLiteral("--id"));
    const bool json = takeFlag(args, QStringLiteral("--json"));
    if (args.size() == 1)
        args << QStringLiteral("0");
    expectArgs(args, 2, QStringLiteral("phrases"), UsagePhrases);
    const phrases::Page *page = phrases::page(args[1]);
    if (!page)
        throw UsageError(QStringLiteral("页必须是 0 到 4 或表名（%1）：%2")
                        .arg(reference::phraseTables().join(QStringLiteral("、")), args[1]));
    ReferenceLibrary library;
    openLibrary(library, args[0]);
    try {
        return listOrShow(id, json, [&] { return phrases::titles(library, *page); },
                          [&](qint64 n) { return phrases::text(library, *page, n); });
    } catch (const DatabaseError &e) {
        throw Error(QStringLiteral("无法读取 %1：%2").arg(args[0], e.message()));
    }
}

const Registrar regMkref(
    {QStringLiteral("mkref"), UsageMkref, QStringLiteral("从文本生成条文库（TWK.GDB）或评语库（PYK.GDB）"),
     QStringLiteral("SOURCE_DIR 中每个表一个 UTF-8 文件，以表名命名：TW.txt、TWPY.txt 生成条文库；\n"
                    "P_Yanshou.txt、P_fanAn.txt、P_CYInfo.txt、P_CYCY.txt、P_CYFA.txt 生成评语库。\n"
                    "“# 标题”开始一个顶层标题，“## 标题”是上一个“#”的下级，依此类推；标题下的行是它的正文。\n"
                    "以 # 或 \\ 开头的正文行前面加一个 \\。源文件有误时报告文件和行号，不写出任何文件。"),
     runMkref});
const Registrar regClauses({QStringLiteral("clauses"), UsageClauses,
                            QStringLiteral("列出条文规范库（1）或条文评语库（2）的标题，或显示一条的正文"),
                            QStringLiteral("每行一个标题，按显示顺序，制表符分隔：深度、ID、名称。\n"
                                           "--id N 时输出 ID 为 N 的正文，每行一行。\n"
                                           "--json：一个 JSON 数组，每个标题一个对象 {depth, id, name}；--id 时一个对象 {id, text}。"),
                            runClauses});
const Registrar regPhrases({QStringLiteral("phrases"), UsagePhrases,
                            QStringLiteral("列出评语库一页的标题，或显示一条的评语"),
                            QStringLiteral("PAGE：0 验收评语（默认）、1 方案评语、2 常用信息、3 常用词语、4 常用方案，或表名。\n"
                                           "每行一个标题，按显示顺序，制表符分隔：深度、ID、名称。\n"
                                           "--id N 时输出 ID 为 N 的评语，每行一条。\n"
                                           "--json：一个 JSON 数组，每个标题一个对象 {depth, id, name}；--id 时一个对象 {id, text}。"),
                            runPhrases});

} // namespace
} // namespace cf::cli
