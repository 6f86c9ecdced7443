// The print preview inside the panel: shown without the office's own
// toolbars, and left again with Esc in the preview or with our command, back
// to the page as it was.
#include "OfficeFixture.h"
#include "TestGuard.h"

#include "document/UnoSupport.h"

#include <com/sun/star/awt/Toolkit.hpp>
#include <com/sun/star/awt/XDialog.hpp>
#include <com/sun/star/awt/XExtendedToolkit.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XLayoutManager.hpp>
#include <com/sun/star/frame/XModel.hpp>

#include <QApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

using namespace cf;
using namespace cf::test;
using namespace cf::uno;

class TestOfficePreview : public QObject
{
    Q_OBJECT
private slots:
    void enterAndLeave();
    void dialogsAreModalOverOurWindow();
};

namespace {
bool chromeShown(LibreOfficeHost &host)
{
    css::uno::Reference<css::frame::XModel> model(host.document(), css::uno::UNO_QUERY_THROW);
    css::uno::Reference<css::frame::XFrame> frame = model->getCurrentController()->getFrame();
    css::uno::Reference<css::frame::XLayoutManager> layout(
        getProp<css::uno::Reference<css::uno::XInterface>>(propsOf(frame), "LayoutManager"), css::uno::UNO_QUERY_THROW);
    return layout->isVisible();
}
} // namespace

void TestOfficePreview::enterAndLeave()
CF_TRY {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server (tests/xvfb-run.sh starts one under CTest)");
    QTemporaryDir profile;
    OfficeProcess::Options options;
    options.profileDir = profile.path();
    options.headless = false;
    OfficeProcess office(options);
    QVERIFY2(office.waitUntilReady(120000), qPrintable(office.errorString()));

    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("p.fodt"));
    QVERIFY(writeFile(source, fodt(para(QStringLiteral("预览的页面")))));
    const QString file = dir.filePath(QStringLiteral("p.doc"));
    office.convert(source, file);

    QWidget window;
    window.resize(900, 700);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    LibreOfficeHost host(&office, LibreOfficeHost::Mode::Embedded);
    layout->addWidget(host.panel());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    host.OpenDocument(file);
    // As the project window does: the office's own preview command is shut.
    host.SetFileCommandEnabled(DocumentHost::CmdPrintPreview, false);
    host.SetFileCommandEnabled(DocumentHost::CmdPrint, false);
    QSignalSpy changes(&host, &DocumentHost::printPreviewChanged);
    QVERIFY(!host.InPrintPreview());

    // In: the preview, without the office's toolbars.
    host.ShowDialog(DocumentHost::DlgPrintPreview);
    QTRY_VERIFY_WITH_TIMEOUT(host.InPrintPreview(), 10000);
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.at(0).at(0).toBool(), true);
    QVERIFY(!chromeShown(host));

    // Esc pressed in the preview (the office has the keyboard): back to the page.
    for (int attempt = 0; attempt < 10 && host.InPrintPreview(); ++attempt) {
        QProcess::execute(QStringLiteral("xdotool"),
                          {QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(host.panel()->winId()),
                           QStringLiteral("400"), QStringLiteral("300"), QStringLiteral("click"), QStringLiteral("1")});
        QTest::qWait(200);
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
        QTRY_VERIFY_WITH_TIMEOUT(!host.InPrintPreview(), 1500);
    }
    QVERIFY(!host.InPrintPreview());
    QCOMPARE(changes.size(), 2);
    QCOMPARE(changes.at(1).at(0).toBool(), false);
    QVERIFY(!chromeShown(host));
    // The page works again: its text cursor is there.
    host.InsertAfter(QStringLiteral("续"));
    QVERIFY(host.IsModified());

    // In again (a command a page needs leaves it first), out with our command.
    host.ShowDialog(DocumentHost::DlgPrintPreview);
    QTRY_VERIFY_WITH_TIMEOUT(host.InPrintPreview(), 10000);
    host.ClosePrintPreview();
    QTRY_VERIFY_WITH_TIMEOUT(!host.InPrintPreview(), 10000);
    QCOMPARE(changes.size(), 4);
    QVERIFY(!chromeShown(host));
    host.InsertAfter(QStringLiteral("再续"));

    // Closing the document in the preview ends it as well.
    host.ShowDialog(DocumentHost::DlgPrintPreview);
    QTRY_VERIFY_WITH_TIMEOUT(host.InPrintPreview(), 10000);
    host.CloseDocument();
    QVERIFY(!host.InPrintPreview());
    QCOMPARE(changes.last().at(0).toBool(), false);
}
CF_TEST_GUARD

// Page set-up and print are the office's dialogs, in Chinese, and our window
// takes no input while one is open.
void TestOfficePreview::dialogsAreModalOverOurWindow()
CF_TRY {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server (tests/xvfb-run.sh starts one under CTest)");
    QTemporaryDir profile;
    OfficeProcess::Options options;
    options.profileDir = profile.path();
    options.headless = false;
    OfficeProcess office(options);
    QVERIFY2(office.waitUntilReady(120000), qPrintable(office.errorString()));
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("m.fodt"));
    QVERIFY(writeFile(source, fodt(para(QStringLiteral("页面")))));
    const QString file = dir.filePath(QStringLiteral("m.doc"));
    office.convert(source, file);

    QWidget window;
    window.resize(900, 700);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    LibreOfficeHost host(&office, LibreOfficeHost::Mode::Embedded);
    layout->addWidget(host.panel());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    host.OpenDocument(file);

    const auto dialogs = [&office] {
        QList<css::uno::Reference<css::awt::XDialog>> found;
        css::uno::Reference<css::awt::XExtendedToolkit> toolkit(css::awt::Toolkit::create(office.context()),
                                                                 css::uno::UNO_QUERY_THROW);
        for (sal_Int32 i = 0; i < toolkit->getTopWindowCount(); ++i) {
            css::uno::Reference<css::awt::XDialog> d(toolkit->getTopWindow(i), css::uno::UNO_QUERY);
            if (d.is())
                found << d;
        }
        return found;
    };
    struct Case
    {
        int dialog;
        QString title;
    };
    for (const Case &c : {Case {DocumentHost::DlgPageSetup, QStringLiteral("页面样式")},
                          Case {DocumentHost::DlgPrint, QStringLiteral("打印")}}) {
        host.ShowDialog(c.dialog);
        QTRY_VERIFY_WITH_TIMEOUT(!dialogs().isEmpty(), 10000);
        const css::uno::Reference<css::awt::XDialog> shown = dialogs().constFirst();
        QVERIFY2(qs(shown->getTitle()).startsWith(c.title), qPrintable(qs(shown->getTitle())));
        QTRY_VERIFY_WITH_TIMEOUT(!window.isEnabled(), 5000);
        shown->endExecute();
        QTRY_VERIFY_WITH_TIMEOUT(dialogs().isEmpty(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(window.isEnabled(), 5000);
    }
    host.CloseDocument();
}
CF_TEST_GUARD

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestOfficePreview test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_officepreview.moc"
