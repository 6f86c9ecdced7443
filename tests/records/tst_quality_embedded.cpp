// The quality-record commands in the project window with the office embedded
// on an X server, as a user runs them: "一次性统计(&S)" twice over a project of
// two sub-items of one sub-division, each record opened as a document;
// "生成报验表(&B)"; and the 工程概况 a new project asks for.
#include "CliRunner.h"
#include "EmbeddedOffice.h"
#include "Fixtures.h"
#include "OfficeFixture.h"
#include "RecordingPrompter.h"
#include "TestGuard.h"

#include "base/AppFolder.h"
#include "base/WorkDir.h"
#include "data/ProjectFile.h"
#include "document/BookmarkFilling.h"
#include "document/LibreOfficeHost.h"
#include "document/OfficeProcess.h"
#include "project/ProjectSession.h"
#include "project/Resources.h"
#include "project/TFrmChild.h"
#include "project/TreeCommands.h"
#include "base/Settings.h"
#include "shell/ProjectWindowCommands.h"
#include "records/StatisticsRun.h"
#include "records/TFrmGcInfo.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QLayout>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <cstdlib>

using namespace cf;

class TestQualityEmbedded : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    test::EmbeddedOffice m_office;
    QString m_project;
    QPointer<TFrmChild> m_window;

    static QString cli(const QStringList &args)
    {
        return test::sampleCli(args);
    }
    static QString templateOf(const QString &code)
    {
        for (const QString &line : cli({QStringLiteral("templates"), QStringLiteral(CF_APP_DIR "/模板库/建筑工程.GMB")}).split(QLatin1Char('\n'))) {
            const QStringList cells = line.split(QLatin1Char('\t'));
            if (cells.size() == 7 && cells[3] == QLatin1String("1") && cells[5] == code)
                return cells[1];
        }
        return {};
    }

    TFrmChild *open(const QString &path, const QString &newTemplate = QString())
    {
        auto *w = new TFrmChild(path);
        AppSettings::current().AutoDate = false;
        bindProjectWindowCommands(*w);
        if (!newTemplate.isEmpty())
            w->setNewProject(newTemplate);
        w->resize(1100, 760);
        w->show();
        return w;
    }
    void click(TreeNode *node)
    {
        m_window->focusProjectNode(node);
        m_window->openProjectNode();
    }
    QString storedText(const QString &path, qint64 id)
    {
        ProjectFile file;
        file.open(path);
        const QString stored = m_dir.filePath(QStringLiteral("stored.doc"));
        const QString flat = m_dir.filePath(QStringLiteral("stored.fodt"));
        if (!file.readDocument(id, stored))
            return {};
        QFile::remove(flat);
        m_office->convert(stored, flat);
        // Runs of blanks are stored as a blank and a <text:s/>.
        return QString::fromUtf8(test::readFile(flat))
            .replace(QStringLiteral("<text:s/>"), QStringLiteral(" "))
            .remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    }
    static QStringList row(DocumentHost *host, int r, int columns)
    {
        QStringList cells;
        for (int c = 1; c <= columns; ++c)
            cells << host->TableCellText(2, r, c);
        return cells;
    }

private slots:
    void initTestCase()
    CF_TRY {
        initResources();
        AppFolder::setPath(QStringLiteral(CF_APP_DIR));
        WorkDir::setPath(m_dir.filePath(QStringLiteral("work/")));
        QDir().mkpath(WorkDir::path());
        m_project = m_dir.filePath(QStringLiteral("教学楼.GZL"));
        cli({QStringLiteral("new"), m_project, QStringLiteral("--library"), QStringLiteral("建筑工程.GMB")});
        cli({QStringLiteral("add"), m_project, templateOf(QStringLiteral("010101")), QStringLiteral("一层"), QStringLiteral("二层")});
        cli({QStringLiteral("add"), m_project, templateOf(QStringLiteral("010102")), QStringLiteral("三层")});

        QVERIFY2(m_office.start(), qPrintable(m_office.errorString()));
    }
    CF_TEST_GUARD
    void cleanupTestCase()
    CF_TRY {
        delete m_window;
        m_office.stop();
    }
    CF_TEST_GUARD

    void statisticsRun()
    CF_TRY {
        m_window = open(m_project);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QTRY_VERIFY_WITH_TIMEOUT(m_window->session().templateModel().rowCount() > 0, 20000);
        ProjectSession &session = m_window->session();
        DocumentHost *host = m_window->host();
        NodeTree &tree = session.projectModel().tree();
        TreeNode *root = tree.first();

        // An edit in the open document reaches its row before the run.
        click(tree.find(QStringLiteral("3")));
        host->SetBookmarkText(QStringLiteral("CheckPosition"), QStringLiteral("一层东段"), QStringLiteral(" "));
        m_window->action(QStringLiteral("dxBarFBFxSum"))->trigger();
        QVERIFY(storedText(m_project, 3).contains(QStringLiteral("一层东段")));

        QCOMPARE(m_window->focusedProjectNode(), root);
        QVERIFY(!m_window->isDocumentPageActive());
        TreeNode *folder = root->children.back();
        QCOMPARE(folder->name, StatisticsRun::FolderName);
        QCOMPARE(folder->tid, QStringLiteral("-1"));
        QCOMPARE(folder->children.size(), size_t(1));
        TreeNode *division = folder->children[0];
        QCOMPARE(division->children.size(), size_t(1));
        TreeNode *subDivision = division->children[0];
        QCOMPARE(subDivision->children.size(), size_t(2));
        QCOMPARE(QStringList({division->name, subDivision->name, subDivision->children[0]->name, subDivision->children[1]->name}),
                 QStringList({QStringLiteral("地基与基础"), QStringLiteral("地基"), QStringLiteral("素土、灰土地基"),
                              QStringLiteral("砂和砂石地基")}));

        // Each record opens as an ordinary document.
        click(division);
        QVERIFY(m_window->isDocumentPageActive());
        QCOMPARE(row(host, 2, 3), QStringList({QStringLiteral("地基"), QStringLiteral("2"), QStringLiteral("合格")}));
        click(subDivision);
        QCOMPARE(row(host, 2, 3), QStringList({QStringLiteral("素土、灰土地基"), QStringLiteral("2"), QStringLiteral("合格")}));
        QCOMPARE(row(host, 3, 3), QStringList({QStringLiteral("砂和砂石地基"), QStringLiteral("1"), QStringLiteral("合格")}));
        click(subDivision->children[0]);
        QCOMPARE(row(host, 2, 2), QStringList({QStringLiteral("一层"), QStringLiteral("合格")}));
        QCOMPARE(row(host, 3, 2), QStringList({QStringLiteral("二层"), QStringLiteral("合格")}));
        QCOMPARE(host->TableCellText(1, 2, 4), QStringLiteral("2"));

        // A second run: the same shape under new IDs, the first run's rows gone.
        const qint64 firstId = folder->id.toLongLong();
        m_window->action(QStringLiteral("dxBarFBFxSum"))->trigger();
        QCOMPARE(root->children.back()->name, StatisticsRun::FolderName);
        QVERIFY(root->children.back()->id.toLongLong() > firstId + 4);
        QVERIFY(!tree.find(QString::number(firstId)));
        int folders = 0;
        for (const TreeNode *n : tree.nodeOrder())
            folders += n->tid == QLatin1String("-1");
        QCOMPARE(folders, 1);
        ProjectFile file;
        file.open(m_project);
        QVERIFY(file.documentBytes(firstId + 1).isEmpty());
    }
    CF_TEST_GUARD

    void inspectionApplication()
    CF_TRY {
        QVERIFY(m_window);
        NodeTree &tree = m_window->session().projectModel().tree();
        TreeNode *lot = tree.find(QStringLiteral("4")); // 二层
        click(lot);
        m_window->action(QStringLiteral("dxBarBuildBYB"))->trigger();
        QVERIFY(m_window->host()->IsModified());
        click(tree.first());
        const QString text = storedText(m_project, 4);
        QVERIFY(text.contains(QStringLiteral("二层  素土、灰土地基")));
        QVERIFY(text.contains(QStringLiteral("二层  素土、灰土地基检验批质量验收记录")));
        QVERIFY(text.contains(QStringLiteral("教学楼")));
        QVERIFY(text.contains(dateText(QDate::currentDate())));
        m_window->close();
        QTRY_VERIFY(m_window.isNull());
    }
    CF_TEST_GUARD

    // "刷新工程信息" on a record of a project whose 验收部位 is empty, as a new
    // project's is: the record keeps its own lot name.
    void refreshKeepsTheLotName()
    CF_TRY {
        test::RecordingPrompter prompter;
        setPrompter(&prompter);
        m_window = open(m_project);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QTRY_VERIFY_WITH_TIMEOUT(m_window->session().templateModel().rowCount() > 0, 20000);
        NodeTree &tree = m_window->session().projectModel().tree();
        TreeNode *lot = tree.find(QStringLiteral("6")); // 三层
        QCOMPARE(lot->name, QStringLiteral("三层"));
        QVERIFY(m_window->session().infoBookmarks.contains(QStringLiteral("CheckPosition=")));
        QVERIFY(storedText(m_project, 6).contains(QStringLiteral("三层")));
        click(lot);
        m_window->refreshInfo();
        QCOMPARE(prompter.messages, QStringList {QStringLiteral("提示|") + RefreshInfoDoneMessage});
        click(tree.first());
        QVERIFY(storedText(m_project, 6).contains(QStringLiteral("三层")));
        setPrompter(nullptr);
    }
    CF_TEST_GUARD

    // The focus moved by keyboard to another record (nothing opened): 生成报验表
    // fills the focused record's own document, never the one that was open.
    void inspectionAfterKeyboardFocus()
    CF_TRY {
        QVERIFY(m_window);
        NodeTree &tree = m_window->session().projectModel().tree();
        TreeNode *open = tree.find(QStringLiteral("3"));   // 一层
        TreeNode *focused = tree.find(QStringLiteral("6")); // 三层, 砂和砂石地基
        click(open);
        m_window->focusProjectNode(focused);
        m_window->action(QStringLiteral("dxBarBuildBYB"))->trigger();
        QCOMPARE(m_window->session().currentDocId, qint64(6));
        click(tree.first());
        QVERIFY(!storedText(m_project, 3).contains(QStringLiteral("三层  ")));
        const QString text = storedText(m_project, 6);
        QVERIFY(text.contains(QStringLiteral("三层  砂和砂石地基")));
        QVERIFY(text.contains(QStringLiteral("三层  砂和砂石地基检验批质量验收记录")));
    }
    CF_TEST_GUARD

    // With another library switched in for the template tree, the statistics
    // still name the project's divisions and sub-items from its own library.
    void statisticsWithAnotherLibrary()
    CF_TRY {
        QVERIFY(m_window);
        const QString other = m_dir.filePath(QStringLiteral("别的库.GMB"));
        test::makeLibrary(other, {{1, 0, QStringLiteral("别的模板"), 0, QString(), QString(), {}}},
                          {{QStringLiteral("F_Fb"), QStringLiteral("01"), QStringLiteral("别库分部")},
                           {QStringLiteral("F_FX"), QStringLiteral("010101"), QStringLiteral("别库分项")}});
        test::RecordingPrompter prompter;
        prompter.files << other;
        setPrompter(&prompter);
        openOtherTemplateLibrary(*m_window);
        setPrompter(nullptr);
        ProjectSession &session = m_window->session();
        QCOMPARE(session.library().path(), other);
        m_window->action(QStringLiteral("dxBarFBFxSum"))->trigger();
        TreeNode *folder = session.projectModel().tree().first()->children.back();
        QCOMPARE(folder->name, StatisticsRun::FolderName);
        QStringList names;
        for (const TreeNode *n : session.projectModel().tree().displayOrder())
            if (n->tid == QLatin1String("-2") || n->tid == QLatin1String("-3") || n->tid == QLatin1String("-4"))
                names << n->name;
        QCOMPARE(names, QStringList({QStringLiteral("地基与基础"), QStringLiteral("地基"), QStringLiteral("素土、灰土地基"),
                                     QStringLiteral("砂和砂石地基")}));
        // The template tree keeps the library the user chose.
        QCOMPARE(session.library().path(), other);
        m_window->close();
        QTRY_VERIFY(m_window.isNull());
    }
    CF_TEST_GUARD

    // chengfeng-cli deletes and adds records while the window is open: the
    // run counts what the file holds, not the tree the window read.
    void statisticsAfterTheCliChangedTheFile()
    CF_TRY {
        const QString path = m_dir.filePath(QStringLiteral("另一处.GZL"));
        cli({QStringLiteral("new"), path, QStringLiteral("--library"), QStringLiteral("建筑工程.GMB")});
        cli({QStringLiteral("add"), path, templateOf(QStringLiteral("010101")), QStringLiteral("A1"), QStringLiteral("A2"),
             QStringLiteral("A3")});
        m_window = open(path);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QTRY_VERIFY_WITH_TIMEOUT(m_window->session().templateModel().rowCount() > 0, 20000);
        QString a1;
        for (const TreeNode *n : m_window->session().projectModel().tree().nodeOrder())
            if (n->name == QLatin1String("A1"))
                a1 = n->id;
        QVERIFY(!a1.isEmpty());
        cli({QStringLiteral("delete"), path, a1});
        cli({QStringLiteral("add"), path, templateOf(QStringLiteral("010101")), QStringLiteral("B1"), QStringLiteral("B2")});
        cli({QStringLiteral("add"), path, templateOf(QStringLiteral("010102")), QStringLiteral("C1")});

        m_window->action(QStringLiteral("dxBarFBFxSum"))->trigger();
        TreeNode *folder = m_window->session().projectModel().tree().first()->children.back();
        QCOMPARE(folder->name, StatisticsRun::FolderName);
        TreeNode *subDivision = folder->children.at(0)->children.at(0);
        QCOMPARE(subDivision->children.size(), size_t(2));
        DocumentHost *host = m_window->host();
        click(subDivision);
        QCOMPARE(row(host, 2, 2), QStringList({QStringLiteral("素土、灰土地基"), QStringLiteral("4")}));
        QCOMPARE(row(host, 3, 2), QStringList({QStringLiteral("砂和砂石地基"), QStringLiteral("1")}));
        click(subDivision->children[0]);
        QStringList lots;
        for (int r = 2; r <= 5; ++r)
            lots << host->TableCellText(2, r, 1);
        QCOMPARE(lots, QStringList({QStringLiteral("A2"), QStringLiteral("A3"), QStringLiteral("B1"), QStringLiteral("B2")}));
        cli({QStringLiteral("check"), path}); // throws unless clean
        m_window->close();
        QTRY_VERIFY(m_window.isNull());
    }
    CF_TEST_GUARD

    // A new project asks for its 工程概况 once its trees are loaded.
    void newProjectAsksForInformation()
    CF_TRY {
        const QString path = m_dir.filePath(QStringLiteral("新楼.GZL"));
        QVERIFY(QFile::copy(AppFolder::file(QStringLiteral("模板库/StandardFile.GDB")), path));
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        bool asked = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *dialog = qobject_cast<TFrmGcInfo *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            poll.stop();
            asked = true;
            QTreeWidget *t = dialog->tree();
            for (int i = 0; i < t->topLevelItemCount(); ++i)
                if (t->topLevelItem(i)->text(TFrmGcInfo::ColName) == QStringLiteral("施工单位")) {
                    t->topLevelItem(i)->setText(TFrmGcInfo::ColValue, QStringLiteral("澄枫建设"));
                    t->topLevelItem(i)->setCheckState(TFrmGcInfo::ColRef, Qt::Checked);
                }
            dialog->okButton()->click();
        });
        poll.start(50);
        m_window = open(path, QStringLiteral("建筑工程.GMB"));
        QTRY_VERIFY_WITH_TIMEOUT(asked, 30000);
        QTRY_VERIFY(m_window->session().infoBookmarks.contains(QStringLiteral("GC施工单位=澄枫建设")));
        QVERIFY(m_window->session().flaggedInfoBookmarks.contains(QStringLiteral("GC施工单位=澄枫建设")));
        m_window->close();
        QTRY_VERIFY(m_window.isNull());
        ProjectFile file;
        file.open(path);
        QCOMPARE(file.infoValue(QStringLiteral("施工单位")), QStringLiteral("澄枫建设"));
    }
    CF_TEST_GUARD
};

CF_EMBEDDED_TEST_MAIN(TestQualityEmbedded)
#include "tst_quality_embedded.moc"
