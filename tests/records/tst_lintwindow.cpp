// The 资料检查 window and the 资料内容 page of 查找表格 on a project whose
// records are the shipped forms: what they list, what a double click or Enter
// opens, the project's setting, the exports, and a file that is only read.
#include "Fixtures.h"
#include "RecordingPrompter.h"
#include "TestGuard.h"

#include "data/ContentIndex.h"
#include "project/ContentSearch.h"
#include "project/ProjectSession.h"
#include "records/TFrmLint.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

using namespace cf;

namespace {

// The two forms come from different places: this one from the staged content under the build
// directory, the other from the application directory. The staged copy has to exist before the
// test runs, or the lots cannot be inserted.
const QString LotForm = QStringLiteral(CF_BINARY_DIR "/content/stage/doc/L010101_1.doc");
const QString CommonForm = QStringLiteral(CF_APP_DIR "/模板库/报验表.doc");

} // namespace

// Each test builds its own project through project(), opens it in a ProjectSession and drives the
// window or page through its widgets. Callbacks record what would be opened, so no other window is
// needed. The expected rows all depend on the five nodes made there, so a change to that tree
// changes the results below.
class TestLintWindow : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Numbers the project files, so a test that calls project() twice gets two separate files in
    // the shared directory.
    int m_n = 0;

    // Root, a group of 010101 with two lots, and one record without marks.
    QString project()
    {
        const QString path = m_dir.filePath(QStringLiteral("p%1.GZL").arg(++m_n));
        QList<test::InfoRow> info = test::standardInfo();
        // The same name is given to the root node below, and the list shows it in the row that
        // belongs to the project as a whole.
        info[0].value = QStringLiteral("某工程");
        test::makeProjectFile(path, info, QStringLiteral("Lib.GMB"));
        ProjectFile p;
        p.open(path);
        // The id also serves as the second argument of both inserts, and the parent id is stored
        // as text. An empty file name makes a plain node; otherwise the form is stored with the
        // node as its document.
        auto add = [&](qint64 id, qint64 pid, const QString &sid, const QString &name, const QString &code, const QString &file) {
            NodeRow r;
            r.sid = sid;
            r.pid = QString::number(pid);
            r.name = name;
            r.code = code;
            if (file.isEmpty())
                p.insertNode(id, id, r);
            else
                p.insertDocument(id, id, r, file);
        };
        // Parents go in before their children: group 2 hangs under root 1, lots 3 and 4 under
        // group 2, and record 5 directly under the root with an empty code.
        add(1, 0, QStringLiteral("-1"), QStringLiteral("某工程"), {}, {});
        add(2, 1, QStringLiteral("1"), QStringLiteral("素土、灰土地基"), QStringLiteral("010101"), {});
        add(3, 2, QStringLiteral("2"), QStringLiteral("一层东区"), QStringLiteral("010101"), LotForm);
        add(4, 2, QStringLiteral("2"), QStringLiteral("二层西区"), QStringLiteral("010101"), LotForm);
        add(5, 1, QStringLiteral("2"), QStringLiteral("报验表"), {}, CommonForm);
        return path;
    }

    // Reads one column as displayed text, top to bottom. An empty model gives an empty list, so
    // callers using first() or last() rely on there being rows.
    static QStringList column(QStandardItemModel &m, int c)
    {
        QStringList out;
        for (int r = 0; r < m.rowCount(); ++r)
            out << m.index(r, c).data().toString();
        return out;
    }

private slots:
    void listsAndOpens()
    CF_TRY {
        test::TestPrompter prompter;
        ProjectSession session;
        session.projectPath = project();
        session.openProject();
        session.loadProjectTree();
        QList<qint64> opened;
        int info = 0, statistics = 0, stored = 0;
        TFrmLint window(session, {[&] { ++stored; }, [&](qint64 id) { opened << id; }, [&] { ++info; }, [&] { ++statistics; }});
        // Building the window already runs the first check, and that check calls the first
        // callback once.
        QCOMPARE(stored, 1);
        QCOMPARE(column(window.rows(), 1),
                 QStringList({QStringLiteral("一层东区"), QStringLiteral("一层东区"), QStringLiteral("一层东区"),
                              QStringLiteral("二层西区"), QStringLiteral("二层西区"), QStringLiteral("二层西区"),
                              QStringLiteral("某工程")}));
        QCOMPARE(column(window.rows(), 0).last(), QStringLiteral("尚未统计"));
        QVERIFY(window.statisticsButton()->isEnabled());
        // The first check read the records in: the index is whole now.
        QVERIFY(content::staleRecords(session.project().connection()).isEmpty());

        // Enter and a double click open the row's record.
        window.list()->setCurrentIndex(window.rows().index(3, 0));
        // Row 3 is the first row of the second lot, because the first lot fills rows 0 to 2; hence
        // record 4 is expected.
        QTest::keyClick(window.list(), Qt::Key_Return);
        QCOMPARE(opened, QList<qint64>({4}));
        window.statisticsButton()->click();
        QCOMPARE(statistics, 1);
        QCOMPARE(stored, 2); // checked again after the statistics

        // The project's setting: each lot without its application is listed.
        window.applicationsBox()->setChecked(true);
        // Read back from the project's connection rather than from the box, which shows that
        // ticking it stored the setting.
        QVERIFY(RecordLint::usesApplications(session.project().connection()));
        QVERIFY(column(window.rows(), 0).contains(QStringLiteral("缺报验表")));
        // One row for each of lots 3 and 4. Record 5, the 报验表 without a code, does not count as
        // the application of either.
        QCOMPARE(column(window.rows(), 0).count(QStringLiteral("缺报验表")), 2);
        window.applicationsBox()->setChecked(false);
        QVERIFY(!column(window.rows(), 0).contains(QStringLiteral("缺报验表")));

        // The exports, each to the file the dialog gives.
        const QString csv = m_dir.filePath(QStringLiteral("检查.csv")), pdf = m_dir.filePath(QStringLiteral("检查.pdf"));
        // The answers are used in order, so the exports must run in the same order as these paths.
        prompter.files << csv << pdf;
        window.exportCsv();
        window.exportPdf();
        QFile c(csv), p(pdf);
        QVERIFY(c.open(QIODevice::ReadOnly));
        // One line more than the list has rows: 7 rows need 8 line ends.
        QCOMPARE(QString::fromUtf8(c.readAll()).count(QStringLiteral("\r\n")), window.rows().rowCount() + 1);
        QVERIFY(p.open(QIODevice::ReadOnly));
        QVERIFY(p.read(5) == "%PDF-");
        QCOMPARE(prompter.dialogs.size(), 2);
        // This is the name the dialog was offered, not the path it returned, which has no space
        // before its name.
        QVERIFY(prompter.dialogs[0][3].endsWith(QStringLiteral(" 资料检查.csv")));
    }
    CF_TEST_GUARD

    // A file that is only read is looked at: nothing is written, the setting stays as it is.
    void onlyLooksAtAReadOnlyFile()
    CF_TRY {
        const QString path = project();
        {
            ProjectFile p;
            p.open(path);
            // Removes the stored index while the file can still be written, so the window starts
            // without one.
            p.connection().execute(QStringLiteral("DROP TABLE CFRecordState; DROP TABLE CFRecordText; DROP TABLE CFTextIndex;"));
        }
        QFile::setPermissions(path, QFile::ReadOwner);
        ProjectSession session;
        session.projectPath = path;
        session.project().open(path, ProjectFile::Access::Read);
        session.loadProjectTree();
        // No callbacks are given; building the window and its first check must work without them.
        TFrmLint window(session, {});
        QVERIFY(!window.applicationsBox()->isEnabled());
        QVERIFY(window.summary().contains(QStringLiteral("只读")));
        // The same three rows as in a writable project, found here without any stored index.
        QCOMPARE(column(window.rows(), 1).count(QStringLiteral("一层东区")), 3);
        QVERIFY(!content::hasTables(session.project().connection()));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }
    CF_TEST_GUARD

    void findsInContent()
    CF_TRY {
        // The same search runs with a stored index and without one, and must find the same records
        // both ways.
        for (const bool readOnly : {false, true}) {
            const QString path = project();
            if (readOnly) {
                ProjectFile p;
                p.open(path);
                p.connection().execute(QStringLiteral("DROP TABLE CFRecordState; DROP TABLE CFRecordText; DROP TABLE CFTextIndex;"));
            }
            ProjectSession session;
            session.projectPath = path;
            // Must follow the dropping of the tables above, which needs a writable file.
            if (readOnly)
                QFile::setPermissions(path, QFile::ReadOwner);
            session.project().open(path, readOnly ? ProjectFile::Access::Read : ProjectFile::Access::ReadWrite);
            session.loadProjectTree();
            QList<std::tuple<qint64, QString, int>> opened;
            ContentFindPage page(session, [&](qint64 id, const QString &text, int n) { opened.append({id, text, n}); });
            page.textBox()->setEditText(QStringLiteral("灰土"));
            page.findButton()->click();
            // Column 2 holds the record id as text, and the hits of record 3 come before those of
            // record 4.
            QCOMPARE(column(page.results(), 2).first(), QStringLiteral("3"));
            QVERIFY(column(page.results(), 2).contains(QStringLiteral("4")));
            QVERIFY(!column(page.results(), 2).contains(QStringLiteral("5")));
            QVERIFY(column(page.results(), 1).first().contains(QStringLiteral("灰土")));
            QCOMPARE(page.footerText().contains(QStringLiteral("只读")), readOnly);
            QCOMPARE(content::hasTables(session.project().connection()), !readOnly);
            // The second place in the first record: its occurrence counts those before it.
            page.resultList()->setCurrentIndex(page.results().index(1, 0));
            QTest::keyClick(page.resultList(), Qt::Key_Return);
            QCOMPARE(opened.size(), 1);
            QCOMPARE(std::get<0>(opened[0]), column(page.results(), 2).value(1).toLongLong());
            QCOMPARE(std::get<1>(opened[0]), QStringLiteral("灰土"));
            // Occurrences count from 0 within a record. If rows 0 and 1 both show "3", row 1 is a
            // later place and gives at least 1; if they show "3" and "4", row 1 is the first place
            // in record 4 and gives 0.
            if (column(page.results(), 2).value(1) == column(page.results(), 2).value(0))
                QVERIFY(std::get<2>(opened[0]) >= 1);
            else
                QCOMPARE(std::get<2>(opened[0]), 0);
            page.textBox()->setEditText(QStringLiteral("三层北区"));
            page.findButton()->click();
            QCOMPARE(page.results().rowCount(), 0);
            QVERIFY(page.footerText().startsWith(QStringLiteral("没有找到")));
            // Makes the file writable again, so that the temporary directory can be removed on
            // platforms that refuse to delete read-only files.
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        }
    }
    CF_TEST_GUARD
};

QTEST_MAIN(TestLintWindow)
#include "tst_lintwindow.moc"
