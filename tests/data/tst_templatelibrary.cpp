/*
 * Builds small template libraries in a temporary directory and checks how TemplateLibrary,
 * ProjectSession and the inflate helper read them. initTestCase writes both library files first,
 * one with six rows and one without rows, and the tests that need a library open one of these by
 * path. The deflated forms in the rows, one good, one damaged and one cut short, all come from
 * m_form, which unpack() later compares with the file it gets. The inflate tests make their own
 * streams and use only the temporary directory.
 */
#include "Fixtures.h"

#include "base/Error.h"
#include "data/Inflate.h"
#include "data/TemplateLibrary.h"
#include "project/ProjectSession.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace cf;

class TestTemplateLibrary : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QByteArray m_form;

    QByteArray readFile(const QString &path)
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

private slots:
    void initTestCase()
    {
        // The text is 25 bytes long, so the form has 100,000 bytes.
        m_form = QByteArray("\xd0\xcf\x11\xe0 a pretend Word file ") .repeated(4000);
        const QByteArray stream = deflateBytes(m_form);
        QByteArray corrupt = stream;
        // XOR with a non-zero value is sure to change the byte, and the length stays the same.
        // corrupt detaches from stream on this write, so row 2 still gets the good data.
        corrupt[corrupt.size() / 2] = char(corrupt[corrupt.size() / 2] ^ 0x5a);
        // The first number of a row is its id and the second its parent's id, with 0 for the top
        // level: rows 2, 5 and 6 hang under 1, and row 4 under 3.
        test::makeLibrary(m_dir.filePath(QStringLiteral("lib.GMB")),
                          {{1, 0, QStringLiteral("地基与基础"), 0, {}, {}, {}},
                           {2, 1, QStringLiteral("土方开挖检验批"), 1, QStringLiteral("T01"), QStringLiteral("010201"), stream},
                           {3, 0, QStringLiteral("主体结构"), 0, {}, {}, {}},
                           {4, 3, QStringLiteral("损坏的表格"), 1, QStringLiteral("T02"), QString(), corrupt},
                           {5, 1, QStringLiteral("截断的表格"), 1, QString(), QString(), stream.left(stream.size() / 3)},
                           {6, 1, QStringLiteral("未知类型"), 7, QString(), QString(), {}}},
                          {{QStringLiteral("F_Fb"), QStringLiteral("01"), QStringLiteral("地基与基础")},
                           {QStringLiteral("F_ZFb"), QStringLiteral("0102"), QStringLiteral("基坑支护")},
                           {QStringLiteral("F_FX"), QStringLiteral("010201"), QStringLiteral("土方开挖")}});
        test::makeLibrary(m_dir.filePath(QStringLiteral("empty.GMB")), {});
    }

    void treeFollowsStoredOrder()
    {
        ProjectSession s;
        s.library().open(m_dir.filePath(QStringLiteral("lib.GMB")));
        QCOMPARE(s.library().rowCount(), qint64(6));
        s.loadTemplateTree();
        const NodeTree &tree = s.templateModel().tree();
        QStringList shown;
        // Writing each node as depth:id lets one comparison check both order and nesting. Rows 5
        // and 6 are listed after 3 and 4 in the library but must appear right behind 2, because
        // they share parent 1.
        for (const TreeNode *n : tree.displayOrder())
            shown << QStringLiteral("%1:%2").arg(tree.depth(n)).arg(n->id);
        QCOMPARE(shown.join(QLatin1Char(' ')), QStringLiteral("0:1 1:2 1:5 1:6 0:3 1:4"));
        const TreeNode *form = tree.find(QStringLiteral("2"));
        QCOMPARE(form->tid, QStringLiteral("T01"));
        QCOMPARE(form->code, QStringLiteral("010201"));
        QCOMPARE(form->pid, QStringLiteral("1"));
        // Row 6 has type 7, while the other rows use 0 or 1; a type like that must still load and
        // simply get no image.
        QCOMPARE(TreeModel::imageFor(TreeModel::TemplateTree, *tree.find(QStringLiteral("6"))), NodeImage::None);
    }

    void emptyLibrary()
    {
        ProjectSession s;
        s.library().open(m_dir.filePath(QStringLiteral("empty.GMB")));
        QCOMPARE(s.library().rowCount(), qint64(0));
        s.loadTemplateTree();
        QVERIFY(s.templateModel().tree().isEmpty());
        QCOMPARE(s.templateModel().rowCount(), 0);
    }

    void unpack_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<bool>("ok");
        QTest::newRow("good stream") << qint64(2) << true;
        QTest::newRow("corrupt stream") << qint64(4) << false;
        QTest::newRow("truncated stream") << qint64(5) << false;
        QTest::newRow("no stream") << qint64(6) << false;
        QTest::newRow("no row") << qint64(42) << false;
    }
    void unpack()
    {
        QFETCH(qint64, id);
        QFETCH(bool, ok);
        TemplateLibrary lib;
        lib.open(m_dir.filePath(QStringLiteral("lib.GMB")));
        const QString out = m_dir.filePath(QStringLiteral("TempMB.tmp"));
        // Failure is expected as a return value: rows 4, 5 and 6 and the absent id 42 must give
        // false, and an exception would fail the test.
        QCOMPARE(lib.unpackTemplate(id, out), ok);
        QVERIFY(QFile::exists(out));
        // A damaged stream still leaves a file behind for the host to open.
        if (ok)
            QCOMPARE(readFile(out), m_form);
    }

    void inflateStopsAtItsBound()
    {
        // 64 MB of zeros packs into a few tens of KB: it must not be written out past the bound.
        const QByteArray bomb = deflateBytes(QByteArray(64 * 1024 * 1024, '\0'));
        // Checks the test's own premise: the input is more than 300 times smaller than its output.
        QVERIFY(bomb.size() < 200 * 1024);
        const QString out = m_dir.filePath(QStringLiteral("bomb.tmp"));
        QVERIFY(!inflateToFile(bomb, out, 1024 * 1024));
        QVERIFY(QFileInfo(out).size() <= 1024 * 1024);
        // The bound is inclusive: an output of exactly 67,108,864 bytes must pass. The file from
        // the refused call must also be replaced, not appended to, or the size below would not
        // match.
        QVERIFY(inflateToFile(bomb, out, 64 * 1024 * 1024));
        QCOMPARE(QFileInfo(out).size(), qint64(64 * 1024 * 1024));
    }

    // A full disk while inflating is an error, also where the last bytes only
    // leave the file's buffer when it is closed.
    void inflateToAFullDiskFails_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("buffered") << 100;
        QTest::newRow("large") << 1024 * 1024;
    }
    void inflateToAFullDiskFails()
    {
        QFETCH(int, size);
        // /dev/full is a Linux device that answers writes with "no space left"; other platforms
        // skip the test.
        if (!QFile::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full here");
        const QByteArray stream = deflateBytes(QByteArray(size, 'x'));
        QVERIFY_THROWS_EXCEPTION(Error, inflateToFile(stream, QStringLiteral("/dev/full")));
    }

    void codeLookups_data()
    {
        // The enum travels as an int, so it needs no metatype declaration; codeLookups() casts it
        // back.
        QTest::addColumn<int>("table");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("division") << int(CodeTable::Division) << QStringLiteral("01") << QStringLiteral("地基与基础");
        QTest::newRow("sub-division") << int(CodeTable::SubDivision) << QStringLiteral("0102") << QStringLiteral("基坑支护");
        QTest::newRow("sub-item") << int(CodeTable::SubItem) << QStringLiteral("010201") << QStringLiteral("土方开挖");
        QTest::newRow("missing code") << int(CodeTable::SubItem) << QStringLiteral("999999") << QString();
        QTest::newRow("empty code") << int(CodeTable::SubItem) << QString() << QString();
        // The quotes must count as part of the code. Read as SQL, the text would match a stored
        // row and give a name instead of an empty string.
        QTest::newRow("quote in code") << int(CodeTable::Division) << QStringLiteral("01' or '1'='1") << QString();
    }
    void codeLookups()
    {
        QFETCH(int, table);
        QFETCH(QString, code);
        QFETCH(QString, name);
        TemplateLibrary lib;
        lib.open(m_dir.filePath(QStringLiteral("lib.GMB")));
        QCOMPARE(lib.codeName(CodeTable(table), code), name);
    }

    void projectPasswordDoesNotOpenALibrary()
    {
        Connection db;
        db.setPath(m_dir.filePath(QStringLiteral("lib.GMB")));
        db.setPassword(Passwords::password(PasswordKind::Project));
        // connect() stands outside the check, so it has to go through; the DatabaseError must come
        // from the first query.
        db.connect();
        Query q(db);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, q.exec(QStringLiteral("Select Count(*) as cID from Templet")));
    }
};

QTEST_GUILESS_MAIN(TestTemplateLibrary)
#include "tst_templatelibrary.moc"
