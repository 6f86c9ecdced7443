// The 历史版本 and 回收站 dialogs over a real project file, the page faked.
#include "Fixtures.h"
#include "RecordingPrompter.h"
#include "TestGuard.h"

#include "base/AppFolder.h"
#include "base/WorkDir.h"
#include "data/ProjectFile.h"
#include "data/RecordHistory.h"
#include "data/RecycleBin.h"
#include "project/ProjectSession.h"
#include "project/TFrmHistory.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace cf;

namespace {

// Stands in for the page the dialogs drive. Calls are logged as text in the order they arrive, so
// a test can compare the exact sequence or just the last one.
struct FakePage : HistoryPage
{
    QStringList calls;
    QByteArray shownBytes;
    void releaseRecord() override { calls << QStringLiteral("release"); }
    void showVersion(const QString &file, const QString &caption) override
    {
        QFile f(file);
        // The file is read during the call, so the bytes stay available for comparison whatever
        // happens to it afterwards. One that cannot be opened gives an empty array, which fails
        // the comparison with "v0".
        shownBytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        calls << QStringLiteral("version ") + caption;
    }
    void showRecord(qint64 id) override { calls << QStringLiteral("record %1").arg(id); }
    OfficeProcess *office() override { return nullptr; }
    void reloadTree(qint64 focusId) override { calls << QStringLiteral("reload %1").arg(focusId); }
};

// Replaces the whole content of the file. A short write throws just as a failed open does, so a
// half-written input is not stored as a version.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw Error(QStringLiteral("cannot write ") + path);
}

// An unreadable file and an empty one both come back as an empty array, so this suits checks that
// expect some content.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestHistoryWindow : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Raised before each use, giving p1.GZL, p2.GZL and so on. Every test and data row thus works
    // on its own project, although all share m_dir.
    int m_count = 0;

    // A project whose record 3 was stored three times after it was made.
    std::unique_ptr<ProjectSession> openProject()
    {
        auto session = std::make_unique<ProjectSession>();
        const QString path = test::makeSmallProject(m_dir.filePath(QStringLiteral("p%1.GZL").arg(++m_count)), "v0");
        // Opening the project does not go through this field, so it is set by hand.
        // binChangedElsewhere reads it to open the same file a second time.
        session->projectPath = path;
        session->project().open(path);
        const QString file = m_dir.filePath(QStringLiteral("in.bin"));
        for (const char *text : {"v1", "v2", "v3"}) {
            writeBytes(file, text);
            // Each store passes the hash of the content it replaces, read afresh every time: first
            // that of v0, then v1, then v2. Record 3 ends up holding v3, with v0, v1 and v2 as its
            // versions.
            session->project().storeDocument(3, file, ProjectFile::contentHash(session->project().documentBytes(3)));
        }
        return session;
    }
    // The project with the group 土方开挖 and then the folder 基础 deleted into the bin.
    std::unique_ptr<ProjectSession> openProjectWithTwoInBin()
    {
        auto session = openProject();
        // One transaction for each deletion makes two bin entries, not one. Rows 2 and 3 go last,
        // so the folder with record 3 is the newest entry, and the tests can tell its fate from
        // the bytes of record 3.
        for (const QList<qint64> &ids : {QList<qint64> {7, 8}, QList<qint64> {2, 3}}) {
            WriteTransaction t(session->project().connection());
            session->project().deleteRows(ids);
            t.commit();
        }
        return session;
    }

private slots:
    void initTestCase()
    {
        WorkDir::create();
    }

    void historyListsShowsRestoresAndExports()
    CF_TRY {
        test::TestPrompter prompter;
        auto session = openProject();
        FakePage page;
        TFrmHistory dialog(*session, 3, QStringLiteral("记录A"), page);
        // The constructor alone makes the page let go of the record, before the dialog is shown or
        // a version picked.
        QCOMPARE(page.calls, QStringList {QStringLiteral("release")});
        dialog.show();
        // The click below is aimed with visualItemRect, which needs a laid-out list on an exposed
        // window.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTreeWidget *list = dialog.list();
        QCOMPARE(list->topLevelItemCount(), 3);
        // Newest first: the content the last store replaced.
        QTreeWidgetItem *oldest = list->topLevelItem(2);
        QCOMPARE(oldest->text(2), QStringLiteral("新建"));
        QCOMPARE(list->topLevelItem(0)->text(2), QStringLiteral("编辑"));
        QCOMPARE(oldest->text(3), history::userName());

        // A click shows it read-only in the page.
        list->setCurrentItem(oldest);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(oldest).center());
        QCOMPARE(page.shownBytes, QByteArray("v0"));
        QVERIFY(page.calls.last().contains(QStringLiteral("只读")));

        const QString out = m_dir.filePath(QStringLiteral("export.doc"));
        // Queued beforehand as the answer to the file prompt that the export brings up.
        prompter.files << out;
        dialog.exportSelected();
        QCOMPARE(readAll(out), QByteArray("v0"));

        // Declined: nothing changes; accepted: a new store, the present content kept as a version.
        prompter.replies << false << true;
        // Takes the first queued reply, false, so record 3 keeps v3. The second call takes true.
        dialog.restoreSelected();
        QCOMPARE(session->project().documentBytes(3), QByteArray("v3"));
        // Row 2 is the version holding v0, the one the accepted restore must bring back.
        list->setCurrentItem(list->topLevelItem(2));
        dialog.restoreSelected();
        QCOMPARE(session->project().documentBytes(3), QByteArray("v0"));
        // Restoring removes no version: v0, v1 and v2 remain and the replaced v3 joins them at the
        // top, which makes four.
        QCOMPARE(list->topLevelItemCount(), 4);
        QCOMPARE(list->topLevelItem(0)->text(2), QStringLiteral("编辑"));
        QCOMPARE(page.calls.last(), QStringLiteral("record 3"));
        dialog.reject();
        // Closing must leave the page on the live record, not on a version viewed earlier.
        QCOMPARE(page.calls.last(), QStringLiteral("record 3"));
    }
    CF_TEST_GUARD

    void binRestoresAndPurges_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QList<bool>>("replies");
        // Entries still in the bin after the command, out of the two it starts with.
        QTest::addColumn<int>("left");
        // Whether record 3 can be read again with its last content, v3.
        QTest::addColumn<bool>("back");
        // The empty reply list says that restoring asks nothing; the count of questions at the end
        // of the test holds it to that.
        QTest::newRow("restore") << "restore" << QList<bool> {} << 1 << true;
        QTest::newRow("purge declined") << "purge" << QList<bool> {false} << 2 << false;
        QTest::newRow("purge") << "purge" << QList<bool> {true} << 1 << false;
        QTest::newRow("empty declined") << "empty" << QList<bool> {false} << 2 << false;
        QTest::newRow("empty") << "empty" << QList<bool> {true} << 0 << false;
    }
    void binRestoresAndPurges()
    CF_TRY {
        QFETCH(QString, action);
        QFETCH(QList<bool>, replies);
        QFETCH(int, left);
        QFETCH(bool, back);
        test::TestPrompter prompter;
        prompter.replies = replies;
        auto session = openProjectWithTwoInBin();
        FakePage page;
        TFrmRecycleBin dialog(*session, page);
        QCOMPARE(dialog.list()->topLevelItemCount(), 2);
        // Newest first: the folder 基础 with its record.
        QCOMPARE(dialog.list()->topLevelItem(0)->text(0), QStringLiteral("基础"));
        QCOMPARE(dialog.list()->topLevelItem(0)->text(1), QStringLiteral("工程"));
        // No row is picked here. The restore case brings back record 3, so the commands work on
        // the newest entry, which the dialog has current from the start.
        if (action == QLatin1String("restore"))
            dialog.restoreSelected();
        else if (action == QLatin1String("purge"))
            dialog.purgeSelected();
        else
            dialog.emptyBin();
        QCOMPARE(dialog.list()->topLevelItemCount(), left);
        QCOMPARE(session->project().documentBytes(3) == QByteArray("v3"), back);
        if (back) {
            // Exactly one call is expected: a reload that focuses the restored folder 2. The three
            // versions of record 3 must survive the trip through the bin too.
            QCOMPARE(page.calls, QStringList {QStringLiteral("reload 2")});
            QCOMPARE(history::versions(session->project().connection(), 3).size(), size_t(3));
        }
        QCOMPARE(prompter.questions.size(), replies.size());
    }
    CF_TEST_GUARD

    // Another writer changes the bin while the dialog is up: a command runs
    // only on the list as the bin holds it, read again and shown first, and
    // 清空回收站 erases only what the user saw and was asked about.
    void binChangedElsewhere_data()
    {
        QTest::addColumn<QString>("elsewhere");
        QTest::addColumn<QString>("action");
        QTest::newRow("deleted meanwhile, then emptied") << "delete" << "empty";
        QTest::newRow("purged meanwhile, then restored") << "purge" << "restore";
        QTest::newRow("restored meanwhile, then purged") << "restore" << "purge";
    }
    void binChangedElsewhere()
    CF_TRY {
        QFETCH(QString, elsewhere);
        QFETCH(QString, action);
        test::TestPrompter prompter;
        // A yes is waiting, so a command that wrongly asked would go ahead and change the bin. In
        // the empty case the second attempt uses it up.
        prompter.replies = {true};
        auto session = openProjectWithTwoInBin();
        FakePage page;
        TFrmRecycleBin dialog(*session, page);
        QCOMPARE(dialog.list()->topLevelItemCount(), 2);
        // The row carries the ID of its bin entry, which is what the purge and restore calls below
        // take.
        const qint64 shownFirst = dialog.list()->topLevelItem(0)->data(0, Qt::UserRole).toLongLong();
        {
            // A second ProjectFile on the same path plays the other writer. The block closes it
            // before the dialog runs its command.
            ProjectFile other;
            other.open(session->projectPath);
            if (elsewhere == QLatin1String("delete")) {
                WriteTransaction t(other.connection());
                other.insertFolder(9, 5, QStringLiteral("1"), QStringLiteral("另一处的目录"));
                t.commit();
                // The folder is committed first and deleted in a transaction of its own, which
                // adds a third entry to the bin.
                WriteTransaction d(other.connection());
                other.deleteRows({9});
                d.commit();
            } else if (elsewhere == QLatin1String("purge")) {
                recycle::purge(other.connection(), shownFirst);
            } else {
                recycle::restore(other.connection(), shownFirst);
            }
        }
        // Counted after the outside change: 3 entries for the deletion, 1 for the purge or the
        // restore. The refused command must leave this number as it is.
        const qint64 before = qint64(recycle::entries(session->project().connection()).size());
        if (action == QLatin1String("empty"))
            dialog.emptyBin();
        else if (action == QLatin1String("restore"))
            dialog.restoreSelected();
        else
            dialog.purgeSelected();
        // The refusal is one notice, with no question asked, and the list then agrees with the
        // bin.
        QCOMPARE(prompter.messages, QStringList {QStringLiteral("提示|") + TFrmRecycleBin::ChangedElsewhereMessage});
        QVERIFY(prompter.questions.isEmpty());
        QCOMPARE(qint64(recycle::entries(session->project().connection()).size()), before);
        QCOMPARE(qint64(dialog.list()->topLevelItemCount()), before);
        QVERIFY(page.calls.isEmpty());
        // Shown now, the same command runs.
        if (action == QLatin1String("empty")) {
            dialog.emptyBin();
            QCOMPARE(prompter.questions.size(), 1);
            // The question must give the new total, 3, not the 2 entries the dialog opened with.
            QVERIFY(prompter.questions[0].contains(QString::number(before)));
            QVERIFY(recycle::entries(session->project().connection()).empty());
        }
    }
    CF_TEST_GUARD
};

QTEST_MAIN(TestHistoryWindow)
#include "tst_historywindow.moc"
