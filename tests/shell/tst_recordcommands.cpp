// The record commands on a project window, driven as a user drives them: a
// double click on a template and the names dialog, the template popup, quick
// add from the project tree popup, the symbol picker into the document.
#include "NamesDialog.h"
#include "TextHost.h"
#include "SampleProject.h"
#include "RecordingPrompter.h"
#include "base/Prompter.h"

#include "libraries/TFrmSign.h"
#include "project/DocumentCycle.h"
#include "project/ProjectSession.h"
#include "project/Resources.h"
#include "project/TFrmChild.h"
#include "project/TFrmCreateGrid.h"
#include "shell/ProjectWindowCommands.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using namespace cf;
using test::Sample;
using test::TextHost;

class TestRecordCommands : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    Sample m_sample;
    QPointer<TFrmChild> m_window;
    test::RecordingPrompter m_prompter;

    TextHost &host() { return *static_cast<TextHost *>(m_window->host()); }
    TreeNode *gc(const QString &id) { return m_window->session().projectModel().tree().find(id); }
    QModelIndex gcIndex(const QString &id) { return m_window->session().projectModel().indexOf(gc(id)); }
    QModelIndex mbIndex(const QString &id)
    {
        TreeModel &m = m_window->session().templateModel();
        return m.indexOf(m.tree().find(id));
    }
    static void clickAt(QTreeView *tree, const QModelIndex &index, bool twice = false)
    {
        tree->scrollTo(index);
        const QPoint at = tree->visualRect(index).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        if (twice)
            QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    }
    void answerNames(const QString &lines, QStringList *seen = nullptr) { test::answerNames(this, lines, seen); }
    QByteArray stored(const QString &id) { return m_sample.stored(id.toLongLong()); }

private slots:
    void initTestCase()
    {
        initResources();
        TFrmChild::setHostFactory([](QWidget *) { return std::make_unique<TextHost>(); });
    }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_sample.create(m_dir->path());
        m_prompter = test::RecordingPrompter();
        setPrompter(&m_prompter);
        m_window = new TFrmChild(m_sample.project);
        bindProjectWindowCommands(*m_window);
        m_window->resize(1000, 700);
        m_window->show();
        QVERIFY(QTest::qWaitFor([&] { return m_window->session().templateModel().rowCount() > 0; }));
        m_window->expandAll(m_window->templateTree());
    }
    void cleanup()
    {
        delete m_window;
        setPrompter(nullptr);
        m_dir.reset();
    }

    // Double click, three names: a group with three documents, the last one
    // open; the popup's "新建此表格(&N)" adds the next one to the same group.
    void doubleClickThenPopup()
    {
        QStringList seen;
        answerNames(QStringLiteral("一\n二\n三"), &seen);
        clickAt(m_window->templateTree(), mbIndex(QStringLiteral("2")), true);
        QCOMPARE(seen, QStringList({QStringLiteral("新建资料文档"), QStringLiteral("第1份")}));
        TreeNode *group = gc(QStringLiteral("7"));
        QVERIFY(group);
        QCOMPARE(group->name, QStringLiteral("模板甲"));
        QCOMPARE(group->parent, gc(QStringLiteral("1")));
        QCOMPARE(group->children.size(), size_t(3));
        QCOMPARE(m_window->session().currentDocId, 10);
        QCOMPARE(m_window->focusedProjectNode(), gc(QStringLiteral("10")));
        QVERIFY(m_window->projectTree()->isExpanded(gcIndex(QStringLiteral("7"))));
        QVERIFY(m_window->isDocumentPageActive());
        // The project's name field is empty: an empty value is never poured.
        QCOMPARE(host().text, QStringLiteral("模板甲 {GCName}"));
        QCOMPARE(stored(QStringLiteral("9")), QByteArray("模板甲 {GCName}"));
        QVERIFY(m_window->action(QStringLiteral("ActSign"))->isEnabled());

        clickAt(m_window->templateTree(), mbIndex(QStringLiteral("2")));
        answerNames(QStringLiteral("四"));
        m_window->action(QStringLiteral("dxBarMBAddNew"))->trigger();
        QCOMPARE(group->children.size(), size_t(4));
        QCOMPARE(group->children.back()->name, QStringLiteral("四"));
        QCOMPARE(m_window->session().currentDocId, 11);
    }

    // On a template folder a double click does nothing; a cancelled dialog makes nothing.
    void nothingMade()
    {
        const size_t nodes = m_window->session().projectModel().tree().size();
        clickAt(m_window->templateTree(), mbIndex(QStringLiteral("1")), true);
        QVERIFY(!TFrmCreateGrid::instance());
        clickAt(m_window->templateTree(), mbIndex(QStringLiteral("2")));
        answerNames(QString());
        QVERIFY(m_window->runCommand(QStringLiteral("dxBarMBAddGrid")));
        QCOMPARE(m_window->session().projectModel().tree().size(), nodes);
    }

    // Quick add: the open document is stored first, the copies carry it.
    void quickAdd()
    {
        clickAt(m_window->projectTree(), gcIndex(QStringLiteral("3")));
        m_window->projectTree()->expand(gcIndex(QStringLiteral("3")));
        clickAt(m_window->projectTree(), gcIndex(QStringLiteral("4")));
        QCOMPARE(m_window->session().currentDocId, 4);
        host().type(QStringLiteral(" 已填"));
        QStringList seen;
        answerNames(QStringLiteral("复件 文档A\n复件 文档A"), &seen);
        m_window->action(QStringLiteral("dxBarQuickAdd"))->trigger();
        QCOMPARE(seen, QStringList({QStringLiteral("从当前选中表格-快速增加"), QStringLiteral("复件 文档A")}));
        QVERIFY(stored(QStringLiteral("4")).endsWith("已填"));
        TreeNode *group = gc(QStringLiteral("3"));
        QCOMPARE(group->children.size(), size_t(4));
        QCOMPARE(stored(QStringLiteral("8")), stored(QStringLiteral("4")));
        QCOMPARE(m_window->session().currentDocId, 8);
        // On a folder the command says it needs a record.
        clickAt(m_window->projectTree(), gcIndex(QStringLiteral("2")));
        m_window->action(QStringLiteral("dxBarQuickAdd"))->trigger();
        QVERIFY(!TFrmCreateGrid::instance());
        QVERIFY(m_prompter.messages.join(QString()).contains(QStringLiteral("请先选择一张表格，再快速增加。")));
    }

    // "符号" on the document toolbar: one modeless window inserting into the document.
    void symbolIntoDocument()
    {
        clickAt(m_window->projectTree(), gcIndex(QStringLiteral("2")));
        m_window->projectTree()->expand(gcIndex(QStringLiteral("2")));
        clickAt(m_window->projectTree(), gcIndex(QStringLiteral("6")));
        m_window->action(QStringLiteral("ActSign"))->trigger();
        TFrmSign *w = TFrmSign::documentWindow();
        QVERIFY(w);
        QVERIFY(!w->isModal());
        w->showMinimized();
        m_window->action(QStringLiteral("ActSign"))->trigger();
        QCOMPARE(TFrmSign::documentWindow(), w);
        QVERIFY(!w->isMinimized());
        w->TxtInsSign->setText(QStringLiteral("①"));
        QTest::mouseClick(w->BtnInsert, Qt::LeftButton);
        QCOMPARE(host().calls.last(), QStringLiteral("insert ①"));
        QTRY_VERIFY(!TFrmSign::documentWindow());
    }
};

QTEST_MAIN(TestRecordCommands)
#include "tst_recordcommands.moc"
