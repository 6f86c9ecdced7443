// insert: a text, symbol, phrase, clause or picture into a stored record, as the
// document toolbar's commands insert them into the record shown.
#include "Cli.h"
#include "ProjectAccess.h"
#include "StoredDocumentEdit.h"

#include "base/Error.h"
#include "document/DocumentHost.h"
#include "document/LibreOfficeHost.h"
#include "libraries/ReferenceLibrary.h"
#include "libraries/TFrmSign.h"
#include "project/ProjectSession.h"

#include <QFileInfo>

namespace cf::cli {

namespace {

// The constants at file scope are constructed in the order they are written, so this text has to
// stay above reg, which copies it while the program starts. usage() appends the same text to its
// messages, so a changed option needs editing only here and in the long help at the end.
const QString Usage = QStringLiteral(
    "PROJECT.GZL DOC_ID (--text TEXT | --symbol SET:N | --phrase [PAGE:]ID | --clause [MODE:]ID | --picture FILE) [--at BOOKMARK]");

// Builds the exception but leaves the throw to the caller, so each failing branch visibly ends in
// a throw. It is for a badly written command line. A well-formed request that can't be met, such
// as an ID the library lacks, is thrown as a plain Error without the usage text.
UsageError usage(const QString &message)
{
    return UsageError(message + QStringLiteral("\n用法：chengfeng-cli insert ") + Usage);
}

// "A:B" as A and B; "B" alone as fallback and B.
std::pair<QString, QString> split(const QString &value, const QString &fallback)
{
    // The last colon divides the value, so whatever follows it is the ID and a name before it may
    // itself hold colons: "2:15" gives "2" and "15", "a:b:15" gives "a:b" and "15". An empty part
    // is passed on as it is. The fallback replaces only a missing colon, not an empty name as in
    // ":15".
    const qsizetype colon = value.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return {fallback, value};
    return {value.left(colon), value.mid(colon + 1)};
}

qint64 number(const QString &text, const QString &option)
{
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    // toLongLong returns 0 when it fails, so ok is the only way to tell bad text from a typed 0.
    // An empty ID, as in "2:", ends here too. Zero and negative numbers pass and are left to the
    // callers to reject.
    if (!ok)
        throw usage(QStringLiteral("%1 的编号必须是数字：%2").arg(option, text));
    return n;
}

// The symbol the 符号 window's grid shows at that place of the set.
QString symbol(const QString &value)
{
    // split() is not used here because a symbol has no default set: a value without a colon is an
    // error rather than a number in some first set.
    const qsizetype colon = value.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        throw usage(QStringLiteral("--symbol 的取值是 SET:N（如 UnitString:3）：%1").arg(value));
    const QString setName = value.left(colon);
    const qint64 n = number(value.mid(colon + 1), QStringLiteral("--symbol"));
    const signs::Set *set = signs::findSet(setName);
    if (!set)
        throw Error(QStringLiteral("没有这组符号：%1（symbols 列出各组）").arg(setName));
    const QStringList items = signs::items(*set);
    // The number counts from 1 and the list from 0. With 12 items, 1 to 12 are accepted and 12
    // reads items[11]. The check is made on the 64-bit value, so the later cast to qsizetype can't
    // change it.
    if (n < 1 || n > items.size())
        throw Error(QStringLiteral("符号组 %1（%2）只有 %3 个符号，没有第 %4 个").arg(set->caption, set->key).arg(items.size()).arg(n));
    return items[qsizetype(n - 1)];
}

// A reference library's entry: its text, line by line as the windows show it.
template<typename Titles, typename Text>
QString entry(const QString &path, qint64 id, Titles titles, Text text)
{
    // Reads one entry for phrase() and clause(), which differ only in the two callables they pass.
    // titles yields the list that knows the valid IDs, text yields the body. Checking for the file
    // first gives a missing library its own message instead of a database error.
    if (!QFileInfo(path).isFile())
        throw Error(QStringLiteral("文件不存在：%1").arg(path));
    ReferenceLibrary library;
    try {
        library.open(path);
        // The ID is looked up among the titles before the text is fetched, so an unknown ID is
        // reported as such and can't be mistaken for an entry whose text is empty.
        if (!titles(library).hasId(id))
            throw Error(QStringLiteral("%1 中没有 ID 为 %2 的条目").arg(path).arg(id));
        return ReferenceLibrary::lines(text(library)).join(QLatin1Char('\n'));
    } catch (const DatabaseError &e) {
        // A database failure is rethrown as Error with the library's path, since the user named
        // only an ID and may not know which file was read.
        throw Error(QStringLiteral("无法读取 %1：%2").arg(path, e.message()));
    }
}

QString phrase(const QString &value)
{
    // "15" means page 0, entry 15, and "3:15" means page 3, entry 15. The page name is resolved
    // before the ID is parsed, so when both are wrong the page is the one reported.
    const auto [pageName, id] = split(value, QStringLiteral("0"));
    const phrases::Page *page = phrases::page(pageName);
    if (!page)
        throw usage(QStringLiteral("评语库的页必须是 0 到 4 或表名（%1）：%2")
                        .arg(reference::phraseTables().join(QStringLiteral("、")), pageName));
    const qint64 n = number(id, QStringLiteral("--phrase"));
    // The lambdas capture page and n by reference. That holds because entry() calls them before it
    // returns and doesn't keep them.
    return entry(ReferenceLibrary::phraseLibraryPath(), n, [&](ReferenceLibrary &l) { return phrases::titles(l, *page); },
                 [&](ReferenceLibrary &l) { return phrases::text(l, *page, n); });
}

QString clause(const QString &value)
{
    const auto [modeName, id] = split(value, QStringLiteral("1"));
    bool ok = false;
    // toInt gives 0 for text that isn't a number, and the lookup still runs with that 0. The test
    // below therefore needs ok as well as the pointer.
    const clauses::Mode *mode = clauses::mode(modeName.toInt(&ok));
    if (!ok || !mode)
        throw usage(QStringLiteral("条文库的模式必须是 1（条文规范库）或 2（条文评语库）：%1").arg(modeName));
    const qint64 n = number(id, QStringLiteral("--clause"));
    return entry(ReferenceLibrary::clauseLibraryPath(), n, [&](ReferenceLibrary &l) { return clauses::titles(l, *mode); },
                 [&](ReferenceLibrary &l) { return clauses::text(l, *mode, n); });
}

int runInsert(const QStringList &args)
{
    const QStringList texts = takeOptions(QStringLiteral("--text"));
    const QStringList symbols = takeOptions(QStringLiteral("--symbol"));
    const QStringList phraseIds = takeOptions(QStringLiteral("--phrase"));
    const QStringList clauseIds = takeOptions(QStringLiteral("--clause"));
    const QStringList pictures = takeOptions(QStringLiteral("--picture"));
    const QStringList at = takeOptions(QStringLiteral("--at"));
    expectArgs(args, 2, QStringLiteral("insert"), Usage);
    // Counts occurrences, not kinds of option, so "--text a --text b" gives 2 and is refused just
    // like "--text a --symbol UnitString:3".
    const qsizetype given = texts.size() + symbols.size() + phraseIds.size() + clauseIds.size() + pictures.size();
    if (given == 0)
        throw usage(QStringLiteral("请指定 --text、--symbol、--phrase、--clause 或 --picture"));
    if (given > 1)
        throw usage(QStringLiteral("--text、--symbol、--phrase、--clause、--picture 只能选一个，且只能给一次"));
    if (at.size() > 1)
        throw usage(QStringLiteral("--at 只能给一次"));
    // Empty when --at is absent. An --at with an empty value is treated the same way, since only
    // the text is tested later.
    const QString bookmark = at.value(0);

    // What goes in is found before the project and the office are opened.
    QString text;
    // The lists are tested, not the strings in them, so --text with an empty value is still a
    // chosen text and counts as given. For a picture none of these branches applies and text stays
    // empty.
    if (!texts.isEmpty())
        text = texts.first();
    else if (!symbols.isEmpty())
        text = symbol(symbols.first());
    else if (!phraseIds.isEmpty())
        text = phrase(phraseIds.first());
    else if (!clauseIds.isEmpty())
        text = clause(clauseIds.first());
    const QString picture = pictures.value(0);
    if (!pictures.isEmpty() && !QFileInfo(picture).isFile())
        throw Error(QStringLiteral("图片文件不存在：%1").arg(picture));

    ProjectSession session;
    session.open(args[0], ProjectSession::Office);
    // The lambda does the editing on the host it is handed. What comes back tells whether the
    // record was stored and is printed as such. The picture's path is made absolute on the way, so
    // a relative FILE is resolved against this process's working directory and not the word
    // processor's.
    const bool stored = editStoredDocument(session, args[1], [&](LibreOfficeHost &host) {
        if (!bookmark.isEmpty()) {
            if (!host.BookmarkExists(bookmark))
                throw Error(QStringLiteral("文档 %1 中没有书签 %2").arg(args[1], bookmark));
            // Called for its effect on the position, with an empty text and GetMarkMode.
            // AddInlinePicture and InsertAfter take no position argument, so this has to come
            // before them. The existence check above turns a misspelt bookmark into an error
            // instead of an insertion somewhere else.
            host.SetBookmarkText(bookmark, QString(), DocumentHost::GetMarkMode);
        }
        // The operations of the window's commands: 文字, 符号 and 评语库 insert
        // with InsertAfter, a cut-out picture goes in the line.
        if (!pictures.isEmpty())
            host.AddInlinePicture(QFileInfo(picture).absoluteFilePath());
        else
            host.InsertAfter(text);
    });
    printStoreResult(parseId(args[1]), stored);
    return 0;
}

const Registrar reg(
    {QStringLiteral("insert"), Usage, QStringLiteral("在保存的文档中插入文字、符号、评语、条文或图片（在隐藏的文字处理器中）"),
     QStringLiteral(
         "插入的是窗口中的命令插入的内容，用同样的插入：\n"
         "  --text TEXT：文字（如“文字”菜单的各项）；\n"
         "  --symbol SET:N：“符号”窗口中一组的第 N 个符号（从 1 起，即 symbols SET 输出的第 N 行），\n"
         "                  SET 是组的序号、名称或键（见 symbols）；\n"
         "  --phrase [PAGE:]ID：评语库（应用程序文件夹的 模板库/PYK.GDB）一页中 ID 的评语，PAGE 同 phrases，默认 0；\n"
         "  --clause [MODE:]ID：条文库（模板库/TWK.GDB）中 ID 的正文，MODE 1 条文规范库（默认）、2 条文评语库；\n"
         "  --picture FILE：图片文件（PNG、JPEG、BMP、GIF、WMF 等），插在文字行中，如“捕捉图片”。\n"
         "评语和条文有几行时，各行之间换行（在同一段中）。\n"
         "位置：--at BOOKMARK 时在该书签处（书签有文字时，文字插在其后，图片插在其前）；\n"
         "没有 --at 时在文档开头（窗口打开一份资料时光标所在处）。文档中没有该书签时失败，不写入。\n"
         "文档有改动时才写回工程文件（一次保存，只在它仍是读到时的内容时写入）。\n"
         "输出 DOC_ID 和 stored 或 unchanged（如插入的文字是空的）。"),
     runInsert});

} // namespace
} // namespace cf::cli
