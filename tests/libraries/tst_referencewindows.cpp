// 条文规范库, 条文评语库 and 评语库 on the offscreen platform, on libraries built
// by the builder, opened from the main window as a user opens them.
#include "RecordingPrompter.h"
#include "TestGuard.h"
#include "TextHost.h"
#include "SampleProject.h"
#include "base/Prompter.h"

#include "libraries/ReferenceBuilder.h"
#include "libraries/ReferenceView.h"
#include "libraries/TFrmPingYu.h"
#include "libraries/TFrmTWK.h"
#include "project/FindGrid.h"
#include "project/ProjectSession.h"
#include "project/Resources.h"
#include "project/TFrmChild.h"
#include "project/TFrmFindGrid.h"
#include "project/TreeModel.h"
#include "shell/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QTreeView>

using namespace cf;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QStandardItem *item(QStandardItemModel &model, const QList<int> &path)
{
    QStandardItem *at = model.item(path[0]);
    for (int i = 1; at && i < path.size(); ++i)
        at = at->child(path[i]);
    return at;
}

void clickItem(QTreeView *tree, const QModelIndex &index)
{
    tree->scrollTo(index);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(index).center());
}

// A click on line n of a text area, where a user would click.
void clickLine(QPlainTextEdit *memo, int n)
{
    QTextCursor c(memo->document()->findBlockByNumber(n));
    const QRect r = memo->cursorRect(c);
    QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, r.center() + QPoint(4, 0));
}

qint64 iconKey(const QStandardItem *i)
{
    return i->icon().cacheKey();
}

// The modal window that cmd opens, handed to inspect and then closed.
template<typename W>
bool inModal(const std::function<void()> &cmd, const std::function<void(W &)> &inspect)
{
    bool seen = false;
    QTimer::singleShot(0, [&] {
        if (auto *w = qobject_cast<W *>(QApplication::activeModalWidget())) {
            seen = true;
            inspect(*w);
            w->reject();
        }
    });
    cmd();
    return seen;
}

} // namespace

class TestReferenceWindows : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    test::Sample m_sample;
    QString m_twk, m_pyk;

private slots:
    void initTestCase()
    {
        initResources();
        TFrmChild::setHostFactory([](QWidget *) { return std::make_unique<test::TextHost>(); });
    }
    void init()
    CF_TRY {
        m_dir = std::make_unique<QTemporaryDir>();
        m_sample.create(m_dir->path());
        const QString src = m_dir->filePath(QStringLiteral("src"));
        writeFile(src + "/twk/TW.txt", "# 地基与基础\n## 土方开挖\n开挖前复核标高。\n分层开挖，严禁超挖。\n# 主体结构\n钢筋隐蔽验收。\n");
        writeFile(src + "/twk/TWPY.txt", "# 条文评语\n符合规定。\n");
        writeFile(src + "/pyk/P_Yanshou.txt", "# 主控项目\n## 合格\n主控项目全部合格。\n  符合设计要求  \n# 一般项目\n");
        writeFile(src + "/pyk/P_fanAn.txt", "# 施工方案\n方案可行。\n");
        m_twk = m_sample.app + QStringLiteral("/模板库/TWK.GDB");
        m_pyk = m_sample.app + QStringLiteral("/模板库/PYK.GDB");
        ReferenceBuilder::build(src + "/twk", m_twk);
        ReferenceBuilder::build(src + "/pyk", m_pyk);
    }
    CF_TEST_GUARD
    void cleanup()
    {
        delete TFrmPingYu::instance();
        TFrmPingYu::setTargetProvider({});
        m_dir.reset();
    }

    void clauseWindowReads()
    CF_TRY {
        TFrmTWK w(1);
        w.FormShow();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.windowTitle(), QStringLiteral("条文规范库"));
        QCOMPARE(w.size(), QSize(762, 583));
        QStandardItemModel &m = w.model();
        QCOMPARE(m.rowCount(), 2);
        QCOMPARE(item(m, {0, 0})->text(), QStringLiteral("土方开挖"));
        QVERIFY(w.tree()->isHeaderHidden());
        for (int c = 1; c < 4; ++c)
            QVERIFY(w.tree()->isColumnHidden(c));
        // Pictures: 0 shut with children, 1 open, 2 without children.
        QCOMPARE(iconKey(item(m, {0})), nodeIcon(NodeImage::FolderClosed).cacheKey());
        QCOMPARE(iconKey(item(m, {1})), nodeIcon(NodeImage::Document).cacheKey());
        w.tree()->expand(m.index(0, 0));
        QCOMPARE(iconKey(item(m, {0})), nodeIcon(NodeImage::FolderOpen).cacheKey());
        w.tree()->collapse(m.index(0, 0));
        QCOMPARE(iconKey(item(m, {0})), nodeIcon(NodeImage::FolderClosed).cacheKey());

        w.tree()->expand(m.index(0, 0));
        clickItem(w.tree(), item(m, {0, 0})->index());
        QCOMPARE(w.memo()->toPlainText(), QStringLiteral("开挖前复核标高。\n分层开挖，严禁超挖。"));
        QCOMPARE(w.memo()->blockCount(), 2);
        clickItem(w.tree(), item(m, {1})->index());
        QCOMPARE(w.memo()->toPlainText(), QStringLiteral("钢筋隐蔽验收。"));
        clickItem(w.tree(), item(m, {0})->index()); // a title without text
        QCOMPARE(w.memo()->toPlainText(), QString());
    }
    CF_TEST_GUARD

    void clauseModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("rows");
        QTest::newRow("comments") << 2 << "文评语库" << 1;
        QTest::newRow("another mode") << 3 << "FrmTWK" << 0;
    }
    void clauseModes()
    CF_TRY {
        QFETCH(int, mode);
        QFETCH(QString, caption);
        QFETCH(int, rows);
        TFrmTWK w(mode);
        w.FormShow();
        QCOMPARE(w.windowTitle(), caption);
        QCOMPARE(w.model().rowCount(), rows);
    }
    CF_TEST_GUARD

    // The database layer's message ends the opening; no window is left.
    void badClauseLibrary_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << "none.GDB" << "文件不存在";
        QTest::newRow("phrase library") << "PYK.GDB" << "缺少表 TW";
        QTest::newRow("project file") << "../../样例工程.GZL" << "或者密码不对";
    }
    void badClauseLibrary()
    {
        QFETCH(QString, file);
        QFETCH(QString, message);
        const QString path = m_sample.app + QStringLiteral("/模板库/") + file;
        try {
            TFrmTWK w(1, nullptr, path);
            w.FormShow();
            QFAIL("no error");
        } catch (const DatabaseError &e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
    }

    void phraseWindowPages()
    CF_TRY {
        TFrmPingYu *w = TFrmPingYu::open();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(w->windowTitle(), QStringLiteral("评语库"));
        QCOMPARE(w->size(), QSize(586, 390));
        QCOMPARE(w->pos().y(), 70);
        QCOMPARE(w->pos().x(), w->screen()->geometry().width() - 586 - 20);
        QCOMPARE(w->btnIns()->text(), QStringLiteral("插入(&I)"));
        QCOMPARE(w->btnCancel()->text(), QStringLiteral("关闭(&C)"));
        QStringList captions;
        for (int i = 0; i < w->pages()->count(); ++i) {
            captions << w->pages()->tabText(i);
            QCOMPARE(w->tree(i)->model(), &w->resultSet()); // one shared result set
        }
        QCOMPARE(captions, (QStringList {" 验收评语 ", " 方案评语 ", " 常用信息 ", " 常用词语 ", " 常用方案 "}));
        QStandardItemModel &rows = w->resultSet();
        QCOMPARE(rows.rowCount(), 2);

        w->tree(0)->expandAll();
        clickItem(w->tree(0), item(rows, {0, 0})->index());
        QCOMPARE(w->memo(0)->toPlainText(), QStringLiteral("主控项目全部合格。\n  符合设计要求  "));
        clickLine(w->memo(0), 1);
        QCOMPARE(w->txtIns()->text(), QStringLiteral("  符合设计要求  "));
        clickLine(w->memo(0), 1);
        QCOMPARE(w->txtIns()->text(), QStringLiteral("  符合设计要求  "));
        clickLine(w->memo(0), 0);
        QCOMPARE(w->txtIns()->text(), QStringLiteral("主控项目全部合格。"));

        // Another page: the insert box is emptied, the first page's text stays.
        w->pages()->setCurrentIndex(1);
        QCOMPARE(w->txtIns()->text(), QString());
        QCOMPARE(rows.rowCount(), 1);
        QCOMPARE(rows.item(0)->text(), QStringLiteral("施工方案"));
        QCOMPARE(w->memo(0)->toPlainText(), QStringLiteral("主控项目全部合格。\n  符合设计要求  "));
        w->pages()->setCurrentIndex(2);
        QCOMPARE(rows.rowCount(), 0);
    }
    CF_TEST_GUARD

    // A text of megabytes shows whole, and a long line is taken into TxtIns whole.
    void phraseWindowLongTexts()
    CF_TRY {
        const QByteArray longLine = QByteArray("很长的评语").repeated(20000); // 100000 characters
        writeFile(m_dir->filePath("big/P_Yanshou.txt"),
                  "# 长文本\n" + longLine + "\n" + QByteArray("第二行\n").repeated(100000));
        ReferenceBuilder::build(m_dir->filePath("big"), m_pyk);
        TFrmPingYu *w = TFrmPingYu::open();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        clickItem(w->tree(0), w->resultSet().index(0, 0));
        QCOMPARE(w->memo(0)->blockCount(), 100001);
        w->memo(0)->moveCursor(QTextCursor::Start);
        w->memoClick(0);
        QCOMPARE(w->txtIns()->text(), QString::fromUtf8(longLine));
    }
    CF_TEST_GUARD

    // One window: the command restores it; closing it clears the reference.
    void phraseWindowIsSingle()
    CF_TRY {
        TFrmPingYu *w = TFrmPingYu::open();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->pages()->setCurrentIndex(3);
        w->showMinimized();
        QCOMPARE(TFrmPingYu::open(), w);
        QVERIFY(!(w->windowState() & Qt::WindowMinimized));
        QCOMPARE(w->pages()->currentIndex(), 3);
        QPointer<TFrmPingYu> gone = w;
        w->btnCancel()->click();
        QTRY_VERIFY(gone.isNull());
        QVERIFY(!TFrmPingYu::instance());
        TFrmPingYu *again = TFrmPingYu::open();
        QCOMPARE(again->pages()->currentIndex(), 0);
        QCOMPARE(again->resultSet().rowCount(), 2);
    }
    CF_TEST_GUARD

    void badPhraseLibrary()
    CF_TRY {
        QVERIFY(QFile::remove(m_pyk));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, TFrmPingYu::open());
        QVERIFY(!TFrmPingYu::instance());

        // A library without the second page's table: that page stays empty.
        Connection::createEmpty(m_pyk, Passwords::password(PasswordKind::Reference));
        {
            Connection db;
            db.setPath(m_pyk);
            db.setPassword(Passwords::password(PasswordKind::Reference));
            db.connect();
            db.execute(QStringLiteral("CREATE TABLE P_Yanshou (ID INTEGER, PID INTEGER, Name TEXT, Value TEXT)"));
            db.execute(QStringLiteral("INSERT INTO P_Yanshou VALUES(1, 1, '自己', 'x'), (2, 3, '甲', ''), (3, 2, '乙', '')"));
        }
        TFrmPingYu *w = TFrmPingYu::open();
        QCOMPARE(w->resultSet().rowCount(), 2); // its own parent, and the cycle cut at its first row
        try {
            w->switchPage(1);
            QFAIL("no error");
        } catch (const DatabaseError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("缺少表 P_fanAn")), qPrintable(e.message()));
        }
        QCOMPARE(w->resultSet().rowCount(), 0);
    }
    CF_TEST_GUARD

    // From the main window as a user works: the menu opens the clause windows,
    // the toolbar of the project window the phrases, which go into the document.
    void fromTheMainWindow()
    CF_TRY {
        test::TestPrompter p;
        TFrmMain main;
        main.setRegisterFileType(false);
        main.show();
        main.openProjectFile(m_sample.project);
        QTRY_VERIFY(main.projectWindow() && main.projectWindow()->session().templateModel().rowCount() > 0);
        TFrmChild *child = main.projectWindow();

        for (const auto &[name, caption] : {std::pair {"dxBarTWK", "条文规范库"}, std::pair {"dxBarPYK", "文评语库"}}) {
            QString seen;
            QVERIFY(inModal<TFrmTWK>([&] { main.action(QString::fromLatin1(name))->trigger(); },
                                     [&](TFrmTWK &w) { seen = w.windowTitle() + QString::number(w.model().rowCount()); }));
            QCOMPARE(seen, QString::fromUtf8(caption) + (QLatin1String(name) == QLatin1String("dxBarTWK") ? "2" : "1"));
        }

        // 评语库 beside a project window that shows no document yet.
        QVERIFY(child->runCommand(QStringLiteral("dxBarPingYu")));
        TFrmPingYu *w = TFrmPingYu::instance();
        QVERIFY(w);
        QVERIFY(w->parentWidget() == &main);
        w->txtIns()->setText(QStringLiteral("合格"));
        w->btnIns()->click();
        QCOMPARE(p.texts(), QStringList {TFrmPingYu::NoDocumentMessage});

        child->expandAll(child->projectTree());
        child->focusProjectNode(child->session().projectModel().tree().find(QStringLiteral("5")));
        child->openProjectNode();
        auto &host = *static_cast<test::TextHost *>(child->host());
        QCOMPARE(host.text, QStringLiteral("文档B"));
        w->txtIns()->setText(QStringLiteral("   "));
        w->btnIns()->click();
        w->txtIns()->setText(QStringLiteral(" 已验收 "));
        w->btnIns()->click();
        QCOMPARE(host.calls, QStringList {QStringLiteral("insert  已验收 ")});
        QCOMPARE(w->txtIns()->text(), QStringLiteral(" 已验收 "));
        QCOMPARE(QTest::qWaitFor([&] { return TFrmPingYu::instance() == w; }, 0), true);

        // The main window's 查找 on the focused project tree.
        child->projectTree()->setFocus();
        QApplication::setActiveWindow(&main);
        QTRY_VERIFY(child->projectTreeHasFocus());
        int mode = -1;
        QVERIFY(inModal<TFrmFindGrid>([&] { main.action(QStringLiteral("BtnFind"))->trigger(); },
                                      [&](TFrmFindGrid &f) { mode = int(f.find().mode()); }));
        QCOMPARE(mode, int(FindGrid::Mode::ProjectTree));

        // The phrase window outlives the project window; inserting then says so.
        p.log.clear();
        main.closeFile();
        QTRY_VERIFY(!main.projectWindow());
        QVERIFY(TFrmPingYu::instance());
        w->btnIns()->click();
        QCOMPARE(p.texts(), QStringList {TFrmPingYu::NoProjectMessage});
    }
    CF_TEST_GUARD
};

QTEST_MAIN(TestReferenceWindows)
#include "tst_referencewindows.moc"
