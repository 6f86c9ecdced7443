// The project window on a sample project with the office embedded on an X
// server: what is clicked in the trees is drawn inside the window's document tab.
#include "CliRunner.h"
#include "EmbeddedOffice.h"
#include "OfficeFixture.h"
#include "TestGuard.h"

#include "base/AppFolder.h"
#include "base/WorkDir.h"
#include "data/ProjectFile.h"
#include "document/LibreOfficeHost.h"
#include "document/NativeFocus.h"
#include "document/OfficeProcess.h"
#include "document/UnoSupport.h"
#include "project/DocumentCycle.h"
#include "project/ProjectSession.h"
#include "project/Resources.h"
#include "project/TFrmChild.h"

#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/util/XCloseable.hpp>

#include <QApplication>
#include <QRegularExpression>
#include <QLayout>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <cstdlib>

using namespace cf;

class TestProjectWindowEmbedded : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    test::EmbeddedOffice m_office;
    QString m_project;
    QPointer<TFrmChild> m_window;

    // chengfeng-cli on the sample application folder; its standard output.
    static QString cli(const QStringList &args)
    {
        return test::sampleCli(args);
    }

    // Distinct colours the screen shows over widget's area.
    static int coloursOnScreen(QWidget *widget)
    {
        const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
        const QImage image = widget->screen()
                                 ->grabWindow(0, origin.x(), origin.y(), widget->width(), widget->height())
                                 .toImage();
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 3)
            for (int x = 0; x < image.width(); x += 3)
                colours.insert(image.pixel(x, y));
        return int(colours.size());
    }

    void click(QTreeView *tree, TreeModel &model, const QString &id)
    {
        const QModelIndex index = model.indexOf(model.tree().find(id));
        tree->scrollTo(index);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(index).center());
    }

    // The office's save of a small text in filter, with an opening password when given.
    QString officeSave(const QString &name, const char *filter, const QString &password = QString())
    {
        return test::officeSaveBody(m_dir.filePath(name), test::para(QStringLiteral("外来文件")), filter, password);
    }

private slots:
    void initTestCase()
    CF_TRY {
        initResources();
        AppFolder::setPath(QStringLiteral(CF_APP_DIR));
        WorkDir::setPath(m_dir.filePath(QStringLiteral("work/")));
        QDir().mkpath(WorkDir::path());

        // A sample project on the sample library, with one record form in a folder.
        m_project = m_dir.filePath(QStringLiteral("样例工程.GZL"));
        cli({QStringLiteral("new"), m_project, QStringLiteral("--library"), QStringLiteral("建筑工程.GMB")});
        const QString folder = cli({QStringLiteral("folder"), m_project, QStringLiteral("1"), QStringLiteral("地基")});
        QCOMPARE(cli({QStringLiteral("import"), m_project, folder, QStringLiteral(CF_APP_DIR "/模板库/报验表.doc")}),
                 QStringLiteral("3"));

        QVERIFY2(m_office.start(), qPrintable(m_office.errorString()));
    }
    CF_TEST_GUARD
    void cleanupTestCase()
    CF_TRY {
        delete m_window;
        m_office.stop();
    }
    CF_TEST_GUARD

    // A template, then a project document, each drawn by the office inside the
    // document tab; the document typed into is stored when the window closes.
    void documentsShowInsideTheWindow()
    CF_TRY {
        m_window = new TFrmChild(m_project);
        m_window->resize(1100, 760);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QTRY_VERIFY_WITH_TIMEOUT(m_window->session().templateModel().rowCount() > 0, 10000);

        auto *host = static_cast<LibreOfficeHost *>(m_window->host());
        QWidget *view = host->panel();
        QVERIFY(view);
        QCOMPARE(view->window(), m_window.data());

        m_window->expandAll(m_window->templateTree());
        click(m_window->templateTree(), m_window->session().templateModel(), QStringLiteral("7"));
        QCOMPARE(m_window->session().currentTemplateId, QStringLiteral("7"));
        QVERIFY(host->IsLocked());
        QVERIFY(m_window->isDocumentPageActive());
        QVERIFY(view->isVisible());
        // The office draws the page into the panel: far more than the few
        // colours of an empty Qt widget.
        QTRY_VERIFY_WITH_TIMEOUT(coloursOnScreen(view) > 8, 10000);

        m_window->expandAll(m_window->projectTree());
        click(m_window->projectTree(), m_window->session().projectModel(), QStringLiteral("3"));
        QCOMPARE(m_window->session().currentDocId, 3);
        QVERIFY(!host->IsLocked());
        QCOMPARE(m_window->documentTabs()->tabText(1), QStringLiteral(" 报验表  "));
        QVERIFY(view->width() > 600 && view->height() > 500);
        QTRY_VERIFY_WITH_TIMEOUT(coloursOnScreen(view) > 8, 10000);
        if (qEnvironmentVariableIsSet("CF_SAVE_GRAB")) {
            QTest::qWait(1000);
            const QPoint o = m_window->mapToGlobal(QPoint(0, 0));
            m_window->screen()->grabWindow(0, o.x(), o.y(), m_window->width(), m_window->height())
                .save(qEnvironmentVariable("CF_SAVE_GRAB"));
        }

        host->InsertAfter(QStringLiteral("嵌入编辑"));
        m_window->close();
        QTRY_VERIFY(m_window.isNull());
        const QString stored = m_dir.filePath(QStringLiteral("stored.doc"));
        const QString flat = m_dir.filePath(QStringLiteral("stored.fodt"));
        ProjectFile file;
        file.open(m_project);
        QVERIFY(file.readDocument(3, stored));
        m_office->convert(stored, flat);
        QVERIFY(QString::fromUtf8(test::readFile(flat)).contains(QStringLiteral("嵌入编辑")));
    }
    CF_TEST_GUARD

    // A record shown from the tree leaves the keyboard there, with the pointer
    // resting over the page: arrow keys walk the tree and show each record;
    // Enter moves the keyboard into the page and Esc brings it back.
    void keyboardStaysInTheTreeUntilTheUserMovesIntoThePage()
    CF_TRY {
        const QString second = cli({QStringLiteral("import"), m_project, QStringLiteral("2"),
                                    QStringLiteral(CF_APP_DIR "/模板库/报验表.doc")});
        m_window = new TFrmChild(m_project);
        m_window->resize(1100, 760);
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        QTRY_VERIFY_WITH_TIMEOUT(m_window->session().templateModel().rowCount() > 0, 10000);
        auto *host = static_cast<LibreOfficeHost *>(m_window->host());
        QTreeView *tree = m_window->projectTree();
        m_window->expandAll(tree);
        tree->setFocus();
        m_window->focusProjectNode(m_window->session().projectModel().tree().find(QStringLiteral("3")));
        m_window->openProjectNode();
        QCOMPARE(m_window->session().currentDocId, 3);
        QTRY_VERIFY_WITH_TIMEOUT(coloursOnScreen(host->panel()) > 8, 10000);
        QTest::qWait(500); // the office maps its window and takes the X focus then
        const QPoint over = host->panel()->mapTo(m_window, host->panel()->rect().center());
        auto xdo = [](const QStringList &args) { QProcess::execute(QStringLiteral("xdotool"), args); };
        xdo({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(m_window->winId()),
             QString::number(over.x()), QString::number(over.y())});
        QTRY_VERIFY(tree->hasFocus());
        QVERIFY(!host->documentHasKeyboard());
        QTRY_VERIFY_WITH_TIMEOUT(nativefocus::holdsFocus(tree), 10000);

        xdo({QStringLiteral("key"), QStringLiteral("Down")});
        QTRY_COMPARE_WITH_TIMEOUT(m_window->session().currentDocId, second.toLongLong(), 10000);
        QVERIFY(tree->hasFocus());
        QVERIFY(!host->IsModified());

        xdo({QStringLiteral("key"), QStringLiteral("Return")});
        QTRY_VERIFY_WITH_TIMEOUT(host->documentHasKeyboard(), 10000);
        xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), QStringLiteral("abc")});
        QTRY_VERIFY_WITH_TIMEOUT(host->IsModified(), 10000);
        xdo({QStringLiteral("key"), QStringLiteral("Escape")});
        QTRY_VERIFY_WITH_TIMEOUT(tree->hasFocus(), 10000);
        QVERIFY(!host->documentHasKeyboard());
        // The X focus follows Qt's from the event loop.
        QTRY_VERIFY_WITH_TIMEOUT(nativefocus::holdsFocus(tree), 10000);
        xdo({QStringLiteral("key"), QStringLiteral("Up")});
        QTRY_COMPARE_WITH_TIMEOUT(m_window->session().currentDocId, 3, 10000);
        QVERIFY(!host->IsModified());

        m_window->close();
        QTRY_VERIFY(m_window.isNull());
    }
    CF_TEST_GUARD

    // A record whose stored document the office cannot open as it is (an
    // opening password, a damaged file) is refused at once, saying why and
    // naming the record; no question of the office ever waits in the load.
    // The window goes on: the next record opens.
    void unreadableRecordsAreRefusedAtOnce()
    CF_TRY {
        struct Case { QString name; QString file; QString reason; };
        const QString whole = officeSave(QStringLiteral("whole.doc"), "MS Word 97");
        const QString cut = m_dir.filePath(QStringLiteral("cut.doc"));
        test::writeFile(cut, test::readFile(whole).left(int(QFileInfo(whole).size() / 2)));
        const QString broken = m_dir.filePath(QStringLiteral("broken.docx"));
        QByteArray zip = test::readFile(officeSave(QStringLiteral("whole.docx"), "MS Word 2007 XML"));
        const qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
        QVERIFY(end > 0);
        zip.replace(end + 16, 4, QByteArray("\xff\xff\xff\x7f", 4)); // the central directory's offset
        test::writeFile(broken, zip);
        const QList<Case> cases {
            {QStringLiteral("加密甲"), officeSave(QStringLiteral("locked.doc"), "MS Word 97", QStringLiteral("mima")), QStringLiteral("密码")},
            // Its password shows only to the office: the load's question is answered "cancel".
            {QStringLiteral("加密丙"), officeSave(QStringLiteral("locked.odt"), "writer8", QStringLiteral("mima")), QStringLiteral("密码")},
            {QStringLiteral("截断丁"), cut, QStringLiteral("损坏")},
            {QStringLiteral("损坏戊"), broken, QStringLiteral("损坏")},
        };
        QStringList ids;
        {
            ProjectFile file;
            file.open(m_project);
            qint64 id = file.maxId();
            for (const Case &c : cases) {
                ++id;
                file.insertDocument(id, id, NodeRow {QString(), QStringLiteral("2"), QStringLiteral("2"), {}, {}, c.name, {}}, c.file);
                ids << QString::number(id);
            }
        }
        m_window = new TFrmChild(m_project);
        m_window->resize(1100, 760);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        TreeModel &model = m_window->session().projectModel();
        QTRY_VERIFY_WITH_TIMEOUT(model.tree().find(ids.last()), 10000);
        m_window->expandAll(m_window->projectTree());
        for (int i = 0; i < cases.size(); ++i) {
            QString message;
            QVERIFY2(model.tree().find(ids[i]), qPrintable(ids[i]));
            try {
                m_window->cycle().openProjectNode(model.tree().find(ids[i]));
            } catch (const Error &e) {
                message = e.message();
            }
            QVERIFY2(message.contains(cases[i].name) && message.contains(cases[i].reason), qPrintable(cases[i].name + QLatin1Char(':') + message));
            // Neither a working file nor the office's English.
            QVERIFY2(!message.contains(QRegularExpression(QStringLiteral("[A-Za-z]{3,}"))), qPrintable(message));
            QCOMPARE(m_window->session().currentDocId, -1);
            m_window->cycle().openProjectNode(model.tree().find(QStringLiteral("3")));
            QCOMPARE(m_window->session().currentDocId, 3);
            QVERIFY(m_window->host()->HasDocument());
        }
        m_window->close();
        QTRY_VERIFY(m_window.isNull());
    }
    CF_TEST_GUARD

    // A document only looked at is not stored back: the first look may pour
    // what the form lacks, every later one finds it there already.
    void lookingRewritesNothing()
    CF_TRY {
        // A form with flagged fields, and values for them.
        const QString id = cli({QStringLiteral("import"), m_project, QStringLiteral("2"),
                                QStringLiteral(CF_APP_DIR "/模板库/分项工程质量验收表.doc")});
        cli({QStringLiteral("info"), m_project, QStringLiteral("--set"), QStringLiteral("施工单位=某建设集团")});
        m_window = new TFrmChild(m_project);
        m_window->resize(1100, 760);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QTRY_VERIFY_WITH_TIMEOUT(m_window->session().templateModel().rowCount() > 0, 10000);
        m_window->expandAll(m_window->projectTree());
        TreeModel &model = m_window->session().projectModel();
        auto stored = [this, &id] {
            ProjectFile file;
            file.open(m_project);
            return file.documentBytes(id.toLongLong());
        };
        const QByteArray imported = stored();
        click(m_window->projectTree(), model, id);
        QCOMPARE(static_cast<LibreOfficeHost *>(m_window->host())->BookmarkText(QStringLiteral("GC施工单位")),
                 QStringLiteral("某建设集团"));
        click(m_window->projectTree(), model, QStringLiteral("2"));
        const QByteArray before = stored();
        QVERIFY(before != imported);
        for (int look = 0; look < 2; ++look) {
            click(m_window->projectTree(), model, id);
            QCOMPARE(m_window->session().currentDocId, id.toLongLong());
            QVERIFY(!m_window->host()->IsModified());
            click(m_window->projectTree(), model, QStringLiteral("2"));
            QVERIFY2(stored() == before, qPrintable(QString::number(look)));
        }
        m_window->close();
        QTRY_VERIFY(m_window.isNull());
        QVERIFY(stored() == before);
    }
    CF_TEST_GUARD
};

CF_EMBEDDED_TEST_MAIN(TestProjectWindowEmbedded)

#include "tst_projectwindow_embedded.moc"
