// What the windows looked like comes back: the main window's place and size,
// the project window's splitters, its open folders and the record shown, kept
// per project file in the user's settings and never in the application folder.
#include "RecordingPrompter.h"
#include "base/AppFolder.h"
#include "base/UserLayout.h"
#include "project/ProjectSession.h"
#include "project/Resources.h"
#include "project/TFrmChild.h"
#include "TextHost.h"
#include "SampleProject.h"
#include "base/Prompter.h"
#include "shell/MainWindow.h"

#include <QDirIterator>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

using namespace cf;

namespace {
// QDirIterator gives no fixed order, so the paths are sorted to let two listings compare equal.
// Only paths are collected, so a file rewritten in place would not show up.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

// Returns only once the template tree has rows, because opening goes on in the event loop that
// qWaitFor keeps running. False means that no window or no rows appeared before the timeout.
bool openIn(TFrmMain &w, const QString &path)
{
    w.openProjectFile(path);
    return QTest::qWaitFor(
        [&] { return w.projectWindow() && w.projectWindow()->session().templateModel().rowCount() > 0; });
}

// The index belongs to the model of this one window, so it is looked up afresh after each
// reopening and not kept.
QModelIndex gc(TFrmChild &c, const QString &id)
{
    TreeModel &m = c.session().projectModel();
    return m.indexOf(m.tree().find(id));
}
} // namespace

class TestWindowLayout : public QObject
{
    Q_OBJECT
private:
    // Lent to the program as a bare pointer from initTestCase to cleanupTestCase, so it has to
    // live as long as the test object.
    test::RecordingPrompter m_prompter;

private slots:
    void initTestCase()
    {
        initResources();
        setPrompter(&m_prompter);
        // Documents open in a text host, so the tests run without an office.
        TFrmChild::setHostFactory([](QWidget *) { return std::make_unique<test::TextHost>(); });
        // A layout left by an earlier run would be restored into the first window and spoil the
        // starting state.
        QFile::remove(userlayout::path());
    }
    void cleanupTestCase() { setPrompter(nullptr); }

    void reopenedAsClosed()
    {
        QTemporaryDir dir;
        test::Sample sample;
        sample.create(dir.path());
        // Taken after the sample is written and before a window exists, so what appears later
        // comes from the program.
        const QStringList appFiles = filesBelow(sample.app);
        const QRect place(40, 30, 900, 640);
        QList<int> mainSizes, leftSizes;
        {
            TFrmMain w;
            w.setRegisterFileType(false);
            w.setGeometry(place);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QVERIFY(openIn(w, sample.project));
            TFrmChild &c = *w.projectWindow();
            auto *main = c.findChild<QSplitter *>(QStringLiteral("mainSplitter"));
            auto *left = c.findChild<QSplitter *>(QStringLiteral("leftPane"));
            QVERIFY(main && left);
            // The sizes and the handle add up to the full width, leaving the splitter nothing to
            // share out: at width 900 with a handle of 5, 330 + 565 + 5 = 900.
            main->setSizes({330, main->width() - 330 - main->handleWidth()});
            left->setSizes({left->height() - 200 - left->handleWidth(), 200});
            // Read back and not assumed, since a splitter may adjust the sizes it is given, for
            // instance to a pane's minimum.
            mainSizes = main->sizes();
            leftSizes = left->sizes();
            // Folder 地基 and group 检验批 open, 文档B shown.
            c.projectTree()->expand(gc(c, QStringLiteral("2")));
            c.projectTree()->expand(gc(c, QStringLiteral("3")));
            // openProjectNode takes no argument and works on the focused node, so the focus has to
            // be set first.
            c.focusProjectNode(c.session().projectModel().tree().find(QStringLiteral("5")));
            c.openProjectNode();
            QCOMPARE(c.session().currentDocId, 5);
            w.closeFile();
            m_prompter.answer = true; // 退出?
            QVERIFY(w.close());
        }
        QVERIFY(QFileInfo(userlayout::path()).isFile());

        TFrmMain w;
        w.setRegisterFileType(false);
        // A new window in the same process: the place can only come from what the first one
        // stored.
        QVERIFY(w.showAsLastTime());
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.geometry(), place);
        // Opened from the file manager too.
        w.setCommandLineFile(sample.project);
        // Opening a project by this path must not move a window that already stands in its place.
        w.openCommandLineFile();
        QCOMPARE(w.geometry(), place);
        w.closeFile();
        QVERIFY(openIn(w, sample.project));
        TFrmChild &c = *w.projectWindow();
        // Waited for separately, since openIn waits only for the templates and says nothing about
        // the record.
        QVERIFY(QTest::qWaitFor([&] { return c.session().currentDocId == 5; }));
        QCOMPARE(c.focusedProjectNode()->id, QStringLiteral("5"));
        QVERIFY(c.projectTree()->isExpanded(gc(c, QStringLiteral("2"))));
        QVERIFY(c.projectTree()->isExpanded(gc(c, QStringLiteral("3"))));
        QCOMPARE(c.findChild<QSplitter *>(QStringLiteral("mainSplitter"))->sizes(), mainSizes);
        QCOMPARE(c.findChild<QSplitter *>(QStringLiteral("leftPane"))->sizes(), leftSizes);
        w.closeFile();

        // A folder shut since is shut next time, and nothing shown stays nothing shown.
        QVERIFY(openIn(w, sample.project));
        // Each opening is given its own reference; the one taken before closeFile is not used
        // again.
        TFrmChild &again = *w.projectWindow();
        again.projectTree()->collapse(gc(again, QStringLiteral("3")));
        // Node 2 is a folder, so opening it leaves no record current and currentDocId becomes -1,
        // which the third opening must bring back.
        again.focusProjectNode(again.session().projectModel().tree().find(QStringLiteral("2")));
        again.openProjectNode();
        QCOMPARE(again.session().currentDocId, -1);
        w.closeFile();
        QVERIFY(openIn(w, sample.project));
        TFrmChild &third = *w.projectWindow();
        QVERIFY(third.projectTree()->isExpanded(gc(third, QStringLiteral("2"))));
        QVERIFY(!third.projectTree()->isExpanded(gc(third, QStringLiteral("3"))));
        QCOMPARE(third.session().currentDocId, -1);
        w.closeFile();

        // The application folder got nothing of it (the recent list is its own).
        QStringList added = filesBelow(sample.app);
        // Info.SYS holds the recent list and may be written here; any other new path makes the
        // comparison fail.
        added.removeIf([](const QString &f) { return f.endsWith(QStringLiteral("/Info.SYS")); });
        QCOMPARE(added, appFiles);
        QVERIFY(userlayout::path().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/chengfeng/")));
    }

    // Projects do not share their trees.
    void perProjectFile()
    {
        // Both samples hold the same node IDs, so a layout kept by ID alone would open folder 2 in
        // b as well.
        QTemporaryDir one, two;
        test::Sample a, b;
        a.create(one.path());
        b.create(two.path());
        TFrmMain w;
        w.setRegisterFileType(false);
        w.show();
        QVERIFY(openIn(w, a.project));
        w.projectWindow()->projectTree()->expand(gc(*w.projectWindow(), QStringLiteral("2")));
        w.closeFile();
        QVERIFY(openIn(w, b.project));
        QVERIFY(!w.projectWindow()->projectTree()->isExpanded(gc(*w.projectWindow(), QStringLiteral("2"))));
        w.closeFile();
        // Going back to a shows that closing b did not overwrite the entry of a.
        QVERIFY(openIn(w, a.project));
        QVERIFY(w.projectWindow()->projectTree()->isExpanded(gc(*w.projectWindow(), QStringLiteral("2"))));
        w.closeFile();
    }
};

QTEST_MAIN(TestWindowLayout)
#include "tst_windowlayout.moc"
