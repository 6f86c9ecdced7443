// The reference libraries without windows: the title tree, reading a library,
// and building one from plain texts.
#include "TestGuard.h"

#include "base/Error.h"
#include "data/Database.h"
#include "data/Passwords.h"
#include "libraries/ReferenceBuilder.h"
#include "libraries/ReferenceLibrary.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace cf;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// "key>parent" items, read in this order; the ID is the position from 1.
std::vector<ReferenceRow> rowsOf(const QStringList &items)
{
    std::vector<ReferenceRow> rows;
    for (const QString &item : items) {
        const QStringList parts = item.split(QLatin1Char('>'));
        rows.push_back({qint64(rows.size() + 1), parts[0], parts[1], QStringLiteral("n") + parts[0]});
    }
    return rows;
}

// The tree as "depth:key" in display order.
QString shape(const ReferenceTree &tree)
{
    QStringList out;
    for (int i : tree.displayOrder())
        out << QStringLiteral("%1:%2").arg(tree.depth(i)).arg(tree.nodes()[size_t(i)].row.key);
    return out.join(QLatin1Char(' '));
}

// A clause library with tables TW (rows as given) and TWPY, as another program might have made it.
void makeClauseLibrary(const QString &path, const QList<QStringList> &rows, const QByteArray &password)
{
    Connection::createEmpty(path, password);
    Connection db;
    db.setPath(path);
    db.setPassword(password);
    db.connect();
    db.execute(QStringLiteral("CREATE TABLE TW (ID INTEGER, SID INTEGER, PID INTEGER, Name TEXT, Value TEXT)"));
    db.execute(QStringLiteral("CREATE TABLE TWPY (ID INTEGER, SID INTEGER, PID INTEGER, Name TEXT, Value TEXT)"));
    Query q(db);
    q.setSql(QStringLiteral("INSERT INTO TW VALUES(:i,:s,:p,:n,:v)"));
    for (const QStringList &r : rows) {
        q.setInt(QStringLiteral("i"), r[0].toLongLong());
        q.setInt(QStringLiteral("s"), r[1].toLongLong());
        q.setInt(QStringLiteral("p"), r[2].toLongLong());
        q.setText(QStringLiteral("n"), r[3]);
        q.setText(QStringLiteral("v"), r[4]);
        q.open();
    }
}

} // namespace

class TestReference : public QObject
{
    Q_OBJECT

private slots:
    void treeFromRows_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("expected");
        QTest::newRow("parents before children") << QStringList {"1>-1", "2>1", "3>2", "4>-1", "5>1"}
                                                 << "0:1 1:2 2:3 1:5 0:4";
        QTest::newRow("child read before its parent") << QStringList {"3>2", "1>-1", "2>1"} << "0:1 1:2 2:3";
        QTest::newRow("parent that is no row") << QStringList {"1>-1", "2>99", "3>2"} << "0:1 0:2 1:3";
        QTest::newRow("own parent") << QStringList {"1>1", "2>1"} << "0:1 1:2";
        QTest::newRow("two rows naming each other") << QStringList {"1>2", "2>1", "3>-1"} << "0:1 1:2 0:3";
        QTest::newRow("cycle below a branch") << QStringList {"1>-1", "2>4", "3>2", "4>3", "5>3"}
                                              << "0:1 0:2 1:3 2:4 2:5";
        QTest::newRow("repeated key: the first row owns it") << QStringList {"1>-1", "1>-1", "2>1"} << "0:1 1:2 0:1";
    }
    void treeFromRows()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, expected);
        const ReferenceTree tree = ReferenceTree::build(rowsOf(rows));
        QCOMPARE(shape(tree), expected);
        QCOMPARE(tree.displayOrder().size(), size_t(rows.size()));
    }

    void linesOfAText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("empty") << QString() << QStringList {};
        QTest::newRow("one") << "一行" << QStringList {"一行"};
        QTest::newRow("crlf") << "甲\r\n乙\r\n\r\n丙" << QStringList {"甲", "乙", "", "丙"};
        QTest::newRow("lf and cr") << "甲\n乙\r丙" << QStringList {"甲", "乙", "丙"};
    }
    void linesOfAText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QCOMPARE(ReferenceLibrary::lines(text), lines);
    }

    // A library made elsewhere: SID keys differ from IDs, texts are read by ID.
    void readsTitlesAndTexts()
    CF_TRY {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("TWK.GDB"));
        const QString big = QString(QStringLiteral("长文本")).repeated(400000); // 3.6 MB of UTF-8
        makeClauseLibrary(path,
                          {{"7", "100", "-1", "地基", "第一行\r\n第二行"},
                           {"8", "200", "100", "土方", big},
                           {"9", "300", "555", "孤立", "x' OR '1'='1"}},
                          Passwords::password(PasswordKind::Reference));
        ReferenceLibrary library;
        library.open(path);
        const ReferenceTree tree = clauses::titles(library, *clauses::mode(1));
        QCOMPARE(shape(tree), QStringLiteral("0:100 1:200 0:300"));
        QCOMPARE(tree.nodes()[1].row.id, 8);
        QCOMPARE(tree.nodes()[1].row.name, QStringLiteral("土方"));
        QCOMPARE(ReferenceLibrary::lines(clauses::text(library, *clauses::mode(1), 7)),
                 (QStringList {QStringLiteral("第一行"), QStringLiteral("第二行")}));
        QCOMPARE(clauses::text(library, *clauses::mode(1), 8), big);
        QCOMPARE(clauses::text(library, *clauses::mode(1), 9), QStringLiteral("x' OR '1'='1"));
        QCOMPARE(clauses::text(library, *clauses::mode(1), 200), QString()); // a SID is not an ID
        QVERIFY(clauses::titles(library, *clauses::mode(2)).isEmpty());
    }
    CF_TEST_GUARD

    void modesAndPages()
    {
        QCOMPARE(clauses::caption(1), QStringLiteral("条文规范库"));
        QCOMPARE(clauses::caption(2), QStringLiteral("文评语库"));
        QCOMPARE(clauses::caption(3), QStringLiteral("FrmTWK"));
        QVERIFY(!clauses::mode(0));
        QCOMPARE(clauses::mode(2)->table, QStringLiteral("TWPY"));
        QCOMPARE(reference::phraseTables(),
                 (QStringList {"P_Yanshou", "P_fanAn", "P_CYInfo", "P_CYCY", "P_CYFA"}));
        QCOMPARE(phrases::page(1)->caption, QStringLiteral(" 方案评语 "));
        QVERIFY(!phrases::page(5));
        QVERIFY(!phrases::page(-1));
    }

    // The database layer's message, never a crash or a silent empty library.
    void badLibraries_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing file") << "missing" << "文件不存在";
        QTest::newRow("wrong password") << "password" << "或者密码不对";
        QTest::newRow("missing table") << "table" << "缺少表 TW";
        QTest::newRow("plain text file") << "text" << "或者密码不对";
    }
    void badLibraries()
    CF_TRY {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("TWK.GDB"));
        if (kind == QLatin1String("password"))
            makeClauseLibrary(path, {}, Passwords::password(PasswordKind::Library));
        if (kind == QLatin1String("table"))
            Connection::createEmpty(path, Passwords::password(PasswordKind::Reference));
        if (kind == QLatin1String("text"))
            writeFile(path, "not a database at all, just some text that is long enough to fill a header");
        ReferenceLibrary library;
        try {
            library.open(path);
            clauses::titles(library, *clauses::mode(1));
            QFAIL("no error");
        } catch (const DatabaseError &e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
    }
    CF_TEST_GUARD

    void buildsFromText()
    CF_TRY {
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("src"));
        writeFile(src + QStringLiteral("/P_Yanshou.txt"),
                  "\xEF\xBB\xBF# 主控项目\r\n"
                  "## 钢筋\n"
                  "\n"
                  "  钢筋的品种、规格符合设计要求。  \n"
                  "\\# 以井号开头的正文\n"
                  "\\\\ 以反斜杠开头\n"
                  "\n"
                  "第二段\n"
                  "\n\n"
                  "# 一般项目\n");
        writeFile(src + QStringLiteral("/P_CYCY.txt"), "# 词语\n合格\n");
        writeFile(src + QStringLiteral("/说明.md"), "ignored");
        const QString out = dir.filePath(QStringLiteral("PYK.GDB"));
        const ReferenceBuilder::Summary s = ReferenceBuilder::build(src, out);
        QCOMPARE(int(s.kind), int(ReferenceBuilder::Kind::Phrases));
        QCOMPARE(s.tables, 5);
        QCOMPARE(s.titles, 4);

        ReferenceLibrary library;
        library.open(out);
        const ReferenceTree ys = phrases::titles(library, *phrases::page(0));
        QCOMPARE(shape(ys), QStringLiteral("0:1 1:2 0:3"));
        QCOMPARE(ReferenceLibrary::lines(phrases::text(library, *phrases::page(0), 2)),
                 (QStringList {"  钢筋的品种、规格符合设计要求。  ", "# 以井号开头的正文", "\\ 以反斜杠开头", "", "第二段"}));
        QCOMPARE(phrases::text(library, *phrases::page(0), 1), QString());
        QCOMPARE(phrases::text(library, *phrases::page(3), 1), QStringLiteral("合格"));
        for (int page : {1, 2, 4})
            QVERIFY(phrases::titles(library, *phrases::page(page)).isEmpty());
        // Encrypted with the reference password, not another one.
        Connection other;
        other.setPath(out);
        other.setPassword(Passwords::password(PasswordKind::Library));
        other.connect();
        QVERIFY_THROWS_EXCEPTION(DatabaseError, other.execute(QStringLiteral("Select count(*) From sqlite_master")));
    }
    CF_TEST_GUARD

    // A malformed source names the file and line, and the old library stays as it was.
    void refusesBadSources_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown table") << "TX.txt" << QByteArray("# a\n") << "TX.txt: 文件名不是已知的表名";
        QTest::newRow("level skipped") << "TW.txt" << QByteArray("# a\n### c\n") << "TW.txt:2: 标题层级跳级";
        QTest::newRow("first title deeper") << "TW.txt" << QByteArray("## a\n") << "TW.txt:1: 标题层级跳级";
        QTest::newRow("text before a title") << "TW.txt" << QByteArray("\ntext\n# a\n") << "TW.txt:2: 第一个标题";
        QTest::newRow("empty title") << "TWPY.txt" << QByteArray("# a\n##  \n") << "TWPY.txt:2: 标题为空";
        QTest::newRow("not UTF-8") << "TW.txt" << QByteArray("# a\n\xB5\xD8\xBB\xF9\n") << "TW.txt:2: 不是 UTF-8 文本";
        QTest::newRow("two kinds") << "P_CYCY.txt" << QByteArray("# a\n") << "条文库（TW、TWPY）和评语库";
        QTest::newRow("no tables") << QString() << QByteArray() << "文件夹中没有表文件";
    }
    void refusesBadSources()
    CF_TRY {
        QFETCH(QString, file);
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("src"));
        QDir().mkpath(src);
        if (QTest::currentDataTag() == QByteArray("two kinds"))
            writeFile(src + QStringLiteral("/TW.txt"), "# a\n");
        if (!file.isEmpty())
            writeFile(src + QLatin1Char('/') + file, text);
        const QString out = dir.filePath(QStringLiteral("OUT.GDB"));
        writeFile(out, "the library before");
        try {
            ReferenceBuilder::build(src, out);
            QFAIL("no error");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
        QCOMPARE(readFile(out), QByteArray("the library before"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("OUT.GDB")});
    }
    CF_TEST_GUARD
};

QTEST_GUILESS_MAIN(TestReference)
#include "tst_reference.moc"
