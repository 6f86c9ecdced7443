// A real capture on an X server: a known window on the screen is grabbed,
// cut out in the full-screen window and inserted into a real document.
#include "OfficeFixture.h"
#include "TestGuard.h"

#include "base/Prompter.h"
#include "capture/ScreenCapture.h"
#include "capture/TFrmCutImage.h"
#include "capture/TFrmFullScreen.h"
#include "document/UnoSupport.h"

#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/graphic/XGraphic.hpp>
#include <com/sun/star/text/XTextGraphicObjectsSupplier.hpp>

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

using namespace cf;
using namespace cf::uno;
using css::uno::Reference;
using css::uno::UNO_QUERY_THROW;

namespace {

// Bands of colour that no edge of the screen has.
QImage target(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, x < w / 2 ? qRgb(200, 30 + y, 40) : qRgb(20, 90, 160 + x % 50));
    return image;
}

} // namespace

class TestCaptureScreen : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(test::office(), qPrintable(test::officeFailure())); }
    void captureIntoDocument();
};

void TestCaptureScreen::captureIntoDocument()
CF_TRY {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server");
    // At 200 % every one of our pixels is two by two of the screen's: the
    // frozen screen, the selection and the cut-out keep the screen's own.
    const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    const int r = qRound(ratio);
    QImage known = target(120 * r, 80 * r);
    known.setDevicePixelRatio(ratio);
    QLabel window;
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    window.setPixmap(QPixmap::fromImage(known));
    window.setContentsMargins(0, 0, 0, 0);
    window.setGeometry(300, 200, 120, 80);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The frozen screen holds the window pixel for pixel once the server has drawn it.
    QImage screen;
    QTRY_VERIFY_WITH_TIMEOUT(
        (screen = ScreenCapture::grabPrimaryScreen()).copy(300 * r, 200 * r, 120 * r, 80 * r) == known, 10000);
    QCOMPARE(screen.size(), QGuiApplication::primaryScreen()->geometry().size() * r);
    QCOMPARE(screen.devicePixelRatio(), ratio);
    window.hide();

    TFrmFullScreen full(screen);
    full.setAttribute(Qt::WA_DeleteOnClose, false);
    full.showFullScreen();
    QVERIFY(QTest::qWaitForWindowExposed(&full));
    QCOMPARE(full.Image1->size(), QGuiApplication::primaryScreen()->geometry().size());
    // Shown as it was: the full-screen window's own pixels are the screen's.
    QTRY_COMPARE(QGuiApplication::primaryScreen()->grabWindow(full.winId()).toImage().convertToFormat(QImage::Format_RGB32)
                     .copy(300 * r, 200 * r, 120 * r, 80 * r), known);
    QSignalSpy picked(&full, &TFrmFullScreen::selected);
    QTest::mouseMove(full.Image1, QPoint(410, 270));
    QTest::mousePress(full.Image1, Qt::LeftButton, {}, QPoint(410, 270));
    QTest::mouseMove(full.Image1, QPoint(330, 220));
    QTest::mouseMove(full.Image1, QPoint(310, 210));
    QCOMPARE(full.endX->text(), QStringLiteral("X=%1").arg(310 * r));
    QTest::mousePress(full.Image1, Qt::LeftButton, {}, QPoint(310, 210));
    QTRY_COMPARE(picked.count(), 1);
    const QImage cut = picked.first().first().value<QImage>();
    QCOMPARE(cut, known.copy(10 * r, 10 * r, 100 * r, 60 * r));

    QTemporaryDir dir;
    LibreOfficeHost host(test::office(), LibreOfficeHost::Mode::Hidden);
    const QString doc = test::makeDocument(dir.filePath(QStringLiteral("capture.doc")), test::para(QStringLiteral("图片：")));
    host.OpenDocument(doc);
    TFrmCutImage preview(cut, [&host]() -> DocumentHost * { return &host; });
    preview.show();
    preview.insertAndClose();
    QVERIFY(!QFile::exists(TFrmCutImage::temporaryPicture()));
    host.SaveDocument();
    host.CloseDocument();
    host.OpenDocument(doc);
    Reference<css::container::XIndexAccess> graphics(
        Reference<css::text::XTextGraphicObjectsSupplier>(host.document(), UNO_QUERY_THROW)->getGraphicObjects(),
        UNO_QUERY_THROW);
    QCOMPARE(graphics->getCount(), 1);
    Reference<css::beans::XPropertySet> object(graphics->getByIndex(0), UNO_QUERY_THROW);
    Reference<css::beans::XPropertySet> graphic(getProp<Reference<css::graphic::XGraphic>>(object, "Graphic"),
                                                UNO_QUERY_THROW);
    const css::awt::Size px = getProp<css::awt::Size>(graphic, "SizePixel");
    QCOMPARE(QSize(px.Width, px.Height), QSize(100 * r, 60 * r));
    // In the document at the size it had on the screen: 100 of our pixels at 96 dpi.
    QVERIFY(qAbs(getProp<sal_Int32>(object, "Width") - 100 * 2540 / 96) <= 30);
    host.CloseDocument();
}
CF_TEST_GUARD

int main(int argc, char **argv)
{
#ifdef CF_SCALE_FACTOR
    // A screen at that scale, as the environment of the application sets it.
    qputenv("QT_SCALE_FACTOR", CF_SCALE_FACTOR);
#endif
    QApplication app(argc, argv);
    TestCaptureScreen test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_capture_screen.moc"
