// The page is drawn at the scale of our interface: the zoom the host gives the
// office for a device pixel ratio, the resolution the office is started with,
// and, on an X server at 200 %, the zoom read back from the embedded view.
#include "TestGuard.h"

#include "document/LibreOfficeHost.h"
#include "document/OfficeProcess.h"
#include "document/UnoSupport.h"
#include "document/ViewZoom.h"
#include "OfficeFixture.h"

#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/view/XViewSettingsSupplier.hpp>

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest>

using namespace cf;
using namespace cf::test;

namespace {

css::uno::Reference<css::beans::XPropertySet> viewSettings(LibreOfficeHost &host)
{
    css::uno::Reference<css::frame::XModel> model(host.document(), css::uno::UNO_QUERY_THROW);
    css::uno::Reference<css::view::XViewSettingsSupplier> s(model->getCurrentController(), css::uno::UNO_QUERY_THROW);
    return s->getViewSettings();
}

QString environmentOf(qint64 pid, const QString &name)
{
    QFile f(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &entry : f.readAll().split('\0'))
        if (entry.startsWith(name.toLocal8Bit() + '='))
            return QString::fromLocal8Bit(entry.mid(name.size() + 1));
    return {};
}

} // namespace

class TestViewZoom : public QObject
{
    Q_OBJECT

private slots:
    void officePercent_data();
    void officePercent();
    void officeResolution_data();
    void officeResolution();
    void embeddedZoom_data();
    void embeddedZoom();
};

void TestViewZoom::officePercent_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<int>("userZoom");
    QTest::addColumn<qreal>("officeScale");
    QTest::addColumn<int>("percent");
    QTest::newRow("100 % screen") << 1.0 << 100 << 1.0 << 100;
    QTest::newRow("200 % screen, office at 96 dpi") << 2.0 << 100 << 1.0 << 200;
    QTest::newRow("200 % screen, office at 192 dpi") << 2.0 << 100 << 2.0 << 100;
    QTest::newRow("moved from 200 % to 100 %") << 1.0 << 100 << 2.0 << 50;
    QTest::newRow("moved from 100 % to 200 %") << 2.0 << 100 << 1.0 << 200;
    QTest::newRow("150 % screen") << 1.5 << 100 << 1.0 << 150;
    QTest::newRow("125 % screen") << 1.25 << 100 << 1.0 << 125;
    QTest::newRow("150 % office on a 200 % screen") << 2.0 << 100 << 1.5 << 133;
    QTest::newRow("user zoom multiplies") << 2.0 << 75 << 1.0 << 150;
    QTest::newRow("user zoom at 100 % screen") << 1.0 << 250 << 1.0 << 250;
    QTest::newRow("above the office's largest") << 2.0 << 400 << 1.0 << 600;
    QTest::newRow("below the office's smallest") << 1.0 << 10 << 1.0 << 20;
    QTest::newRow("unknown ratio") << 0.0 << 100 << 1.0 << 100;
    QTest::newRow("unknown office scale") << 2.0 << 100 << 0.0 << 200;
}

void TestViewZoom::officePercent()
{
    QFETCH(qreal, ratio);
    QFETCH(int, userZoom);
    QFETCH(qreal, officeScale);
    QFETCH(int, percent);
    QCOMPARE(viewzoom::officePercent(ratio, userZoom, officeScale), percent);
}

void TestViewZoom::officeResolution_data()
{
    QTest::addColumn<qreal>("wanted");
    QTest::addColumn<QString>("own");
    QTest::addColumn<QString>("dpi");
    QTest::addColumn<qreal>("scale");
    QTest::newRow("100 %") << 1.0 << QString() << "96" << 1.0;
    QTest::newRow("125 %") << 1.25 << QString() << "120" << 1.25;
    QTest::newRow("150 %") << 1.5 << QString() << "144" << 1.5;
    QTest::newRow("200 %") << 2.0 << QString() << "192" << 2.0;
    QTest::newRow("primary screen") << 0.0 << QString() << "192" << 2.0;
    QTest::newRow("the user's own stays") << 2.0 << "144" << "144" << 1.5;
    QTest::newRow("a broken one is replaced") << 2.0 << "big" << "192" << 2.0;
}

void TestViewZoom::officeResolution()
{
    QFETCH(qreal, wanted);
    QFETCH(QString, own);
    QFETCH(QString, dpi);
    QFETCH(qreal, scale);
    if (wanted == 0 && !qFuzzyCompare(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0))
        QSKIP("the primary screen is not at 200 %");
    QProcessEnvironment env;
    if (!own.isEmpty())
        env.insert(QStringLiteral("SAL_FORCEDPI"), own);
    QCOMPARE(viewzoom::prepareOfficeEnvironment(wanted, env), scale);
    QCOMPARE(env.value(QStringLiteral("SAL_FORCEDPI")), dpi);
}

void TestViewZoom::embeddedZoom_data()
{
    QTest::addColumn<qreal>("interfaceScale");
    QTest::addColumn<QString>("dpi");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("shownAt75");
    QTest::addColumn<int>("kept"); // the zoom the document was stored with
    QTest::addColumn<QString>("format");
    // The zoom alone doubles the page (a Word file gets its own zoom back late in the load).
    QTest::newRow("office at 96 dpi") << 1.0 << "96" << 200 << 150 << 100 << "doc";
    // As the application starts it: the office draws at the screen's scale itself.
    QTest::newRow("office at the screen's scale") << 0.0 << "192" << 100 << 75 << 100 << "doc";
    // The document's own zoom gives way to ours.
    QTest::newRow("a document kept at 150 %") << 0.0 << "192" << 100 << 75 << 150 << "odt";
}

void TestViewZoom::embeddedZoom()
CF_TRY {
    QFETCH(qreal, interfaceScale);
    QFETCH(QString, dpi);
    QFETCH(int, shown);
    QFETCH(int, shownAt75);
    QFETCH(int, kept);
    QFETCH(QString, format);
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server (tests/xvfb-run.sh starts one under CTest)");
    QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("form.") + format);
    {
        QVERIFY2(test::office(), qPrintable(test::officeFailure()));
        const QString source = dir.filePath(QStringLiteral("form.fodt"));
        const QByteArray settings = QStringLiteral(
            "<office:settings><config:config-item-set config:name=\"ooo:view-settings\">"
            "<config:config-item-map-indexed config:name=\"Views\"><config:config-item-map-entry>"
            "<config:config-item config:name=\"ViewId\" config:type=\"string\">view2</config:config-item>"
            "<config:config-item config:name=\"ZoomType\" config:type=\"short\">0</config:config-item>"
            "<config:config-item config:name=\"ZoomFactor\" config:type=\"short\">%1</config:config-item>"
            "</config:config-item-map-entry></config:config-item-map-indexed></config:config-item-set>"
            "</office:settings>").arg(kept).toUtf8();
        QByteArray xml = fodt(para(QStringLiteral("报审、报验表")));
        xml.replace("<office:body>", settings + "<office:body>");
        xml.replace("office:version=", "xmlns:config=\"urn:oasis:names:tc:opendocument:xmlns:config:1.0\" office:version=");
        QVERIFY(writeFile(source, xml));
        test::office()->convert(source, file);
    }

    QTemporaryDir profile;
    OfficeProcess::Options options;
    options.profileDir = profile.path();
    options.headless = false;
    options.interfaceScale = interfaceScale;
    OfficeProcess office(options);
    office.start();
    QVERIFY2(office.waitUntilReady(120000), qPrintable(office.errorString()));
    QCOMPARE(environmentOf(office.processId(), QStringLiteral("SAL_FORCEDPI")), dpi);

    QWidget window;
    window.resize(500, 400);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    LibreOfficeHost host(&office, LibreOfficeHost::Mode::Embedded);
    layout->addWidget(host.panel());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(host.panel()->devicePixelRatioF(), 2.0);
    host.OpenDocument(file);
    QCOMPARE(viewzoom::current(viewSettings(host)), shown);
    host.SetZoom(75);
    QCOMPARE(viewzoom::current(viewSettings(host)), shownAt75);
    host.SetZoom(100);
    host.SetShowParagraphs(true);
    const auto marks = [&] {
        const css::uno::Reference<css::beans::XPropertySet> view = viewSettings(host);
        return uno::getProp<bool>(view, "ShowNonprintingCharacters") && uno::getProp<bool>(view, "ShowParaBreaks");
    };
    QVERIFY(marks());
    QCOMPARE(viewzoom::current(viewSettings(host)), shown);
    // Every load is zoomed, not only the first; an editable document in place
    // of the one before shows the marks too.
    host.ProtectDocument(1, 1, QStringLiteral("123"));
    QCOMPARE(viewzoom::current(viewSettings(host)), shown);
    host.CloseDocument();
    host.OpenDocument(file);
    QCOMPARE(viewzoom::current(viewSettings(host)), shown);
    QVERIFY(marks());
    host.SetShowParagraphs(false);
    QVERIFY(!uno::getProp<bool>(viewSettings(host), "ShowParaBreaks"));
    host.CloseDocument();
}
CF_TEST_GUARD

int main(int argc, char **argv)
{
    // A screen at 200 %, as the environment of the application sets it.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TestViewZoom test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_viewzoom.moc"
