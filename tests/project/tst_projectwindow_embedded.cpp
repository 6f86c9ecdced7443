// The project window with the office embedded on an X server: a project
// document clicked in the tree is drawn inside the window's document tab.
#include "tst_documentcycle_host.h"

#include "OfficeFixture.h"
#include "document/LibreOfficeHost.h"
#include "document/OfficeProcess.h"
#include "project/DocumentCycle.h"
#include "project/ProjectSession.h"
#include "project/TFrmChild.h"
#include "shell/Resources.h"

#include <QApplication>
#include <QLayout>
#include <QScreen>
#include <QSet>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <cstdlib>

using namespace cf;
using test::Sample;

class TestProjectWindowEmbedded : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_profile {QDir::tempPath() + QStringLiteral("/cf-embed-profile-XXXXXX")};
    QTemporaryDir m_dir;
    std::unique_ptr<OfficeProcess> m_office;
    Sample m_sample;
    QPointer<TFrmChild> m_window;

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

private slots:
    void initTestCase()
    {
        initResources();
        OfficeProcess::Options options;
        options.profileDir = m_profile.path();
        options.headless = false;
        m_office = std::make_unique<OfficeProcess>(options);
        m_office->start();
        QVERIFY2(m_office->waitUntilReady(120000), qPrintable(m_office->errorString()));

        // The form is made by the same office, from a flat ODT text.
        const QString flat = m_dir.filePath(QStringLiteral("form.fodt"));
        const QString doc = m_dir.filePath(QStringLiteral("form.doc"));
        QString body;
        for (int i = 0; i < 12; ++i)
            body += test::para(QStringLiteral("检验批质量验收记录 第%1行 ").arg(i + 1) + test::bookmark(QStringLiteral("SGDW"), QString()));
        QVERIFY(test::writeFile(flat, test::fodt(body)));
        m_office->convert(flat, doc);
        m_sample.create(m_dir.filePath(QStringLiteral("sample")), {{4, test::readFile(doc)}, {5, test::readFile(doc)}, {6, {}}});

        OfficeProcess *office = m_office.get();
        TFrmChild::setHostFactory([office](QWidget *panel) -> std::unique_ptr<DocumentHost> {
            auto host = std::make_unique<LibreOfficeHost>(office, LibreOfficeHost::Mode::Embedded);
            if (QWidget *view = host->panel())
                panel->layout()->addWidget(view);
            return host;
        });
    }
    void cleanupTestCase()
    {
        delete m_window;
        TFrmChild::setHostFactory({});
        m_office.reset();
    }

    void documentShowsInsideTheWindow()
    {
        m_window = new TFrmChild(m_sample.project);
        m_window->resize(1100, 760);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QTRY_VERIFY_WITH_TIMEOUT(m_window->session().templateModel().rowCount() > 0, 10000);

        auto *host = static_cast<LibreOfficeHost *>(m_window->host());
        QWidget *view = host->panel();
        QVERIFY(view);
        QCOMPARE(view->window(), m_window.data());

        m_window->expandAll(m_window->projectTree());
        QTreeView *tree = m_window->projectTree();
        const QModelIndex index = m_window->session().projectModel().indexOf(
            m_window->session().projectModel().tree().find(QStringLiteral("5")));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(index).center());

        QCOMPARE(m_window->session().CurrentDocID, 5);
        QVERIFY(host->HasDocument());
        QVERIFY(m_window->isDocumentPageActive());
        QCOMPARE(m_window->documentTabs()->tabText(1), QStringLiteral(" 文档B  "));
        QVERIFY(view->isVisible());
        QVERIFY(view->width() > 600 && view->height() > 500);
        // The office draws the page into the panel: far more than the few
        // colours of an empty Qt widget.
        QTRY_VERIFY_WITH_TIMEOUT(coloursOnScreen(view) > 8, 10000);
        if (qEnvironmentVariableIsSet("CF_SAVE_GRAB")) {
            QTest::qWait(1000);
            const QPoint o = m_window->mapToGlobal(QPoint(0, 0));
            m_window->screen()->grabWindow(0, o.x(), o.y(), m_window->width(), m_window->height())
                .save(qEnvironmentVariable("CF_SAVE_GRAB"));
        }

        // Typing in it and leaving stores it, as with the hidden office.
        host->InsertAfter(QStringLiteral("嵌入编辑"));
        m_window->close();
        QTRY_VERIFY(m_window.isNull());
        const QString stored = m_dir.filePath(QStringLiteral("stored.doc"));
        const QString flat = m_dir.filePath(QStringLiteral("stored.fodt"));
        QVERIFY(test::writeFile(stored, m_sample.stored(5)));
        m_office->convert(stored, flat);
        QVERIFY(QString::fromUtf8(test::readFile(flat)).contains(QStringLiteral("嵌入编辑")));
    }
};

// Without an X server there is nothing to embed into: report the test as skipped.
int main(int argc, char **argv)
{
    if (!std::getenv("DISPLAY"))
        return 77;
    ::setenv("SAL_USE_VCLPLUGIN", "gen", 0);
    QApplication app(argc, argv);
    TestProjectWindowEmbedded test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_projectwindow_embedded.moc"
