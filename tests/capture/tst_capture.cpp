// The capture's geometry and inverting drawing, the picture formats, and the
// full-screen and preview windows on the offscreen platform.
#include "NullHost.h"
#include "TestGuard.h"

#include "base/Error.h"
#include "base/Prompter.h"
#include "capture/Capture.h"
#include "capture/TFrmCutImage.h"
#include "capture/TFrmFullScreen.h"
#include "document/DocumentHost.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

using namespace cf;

namespace {

// A picture in which every pixel differs from its neighbours.
QImage pattern(int w, int h)
{
    // Red steps by 7 for each column, green by 13 for each row and blue by 1 for either, so a copy
    // taken one pixel off compares unequal.
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((x * 7) & 255, (y * 13) & 255, (x + y) & 255));
    return image;
}

// Plays the user's part: it notes what would be shown and answers the save dialog from saveAs. It
// makes itself the current prompter for as long as it lives, so a test declares it before the
// windows that may report through it.
class ScriptPrompter : public ConsolePrompter
{
public:
    ScriptPrompter() { setPrompter(this); }
    ~ScriptPrompter() override { setPrompter(nullptr); }
    QStringList messages, dialogs;
    QString saveAs;
    void information(const QString &text, const QString &) override { messages << text; }
    void error(const QString &text, const QString &) override { messages << text; }
    QString saveFileName(const QString &title, const QString &filter, const QString &suffix, const QString &) override
    {
        // Title, filter and suffix are joined in one string, so a test can check the start and the
        // end without knowing the filter.
        dialogs << title + QLatin1Char('|') + filter + QLatin1Char('|') + suffix;
        return saveAs;
    }
};

// Only what the preview uses of a host.
class PictureHost : public test::NullHost
{
public:
    bool document = true;
    QStringList calls;
    QSize insertedSize;
    void ActivateDocument() override { calls << QStringLiteral("ActivateDocument"); }
    bool HasDocument() const override { return document; }
    void AddInlinePicture(const QString &file) override
    {
        calls << QStringLiteral("AddInlinePicture");
        // The file is read during the call because the preview removes it afterwards; the size is
        // kept for the test.
        QImage read(file);
        insertedSize = read.size();
        if (!file.endsWith(QLatin1String(".png")))
            calls << QStringLiteral("not a PNG");
    }
};

} // namespace

class TestCapture : public QObject
{
    Q_OBJECT
private slots:
    void uprightCutOut_data();
    void uprightCutOut();
    void panelJump_data();
    void panelJump();
    void invertingRestores_data();
    void invertingRestores();
    void magnifier();
    void formats_data();
    void formats();
    void waylandRefused_data();
    void waylandRefused();
    void selectingInWindow();
    void selectingOnHighDpiPicture();
    void dropAndEscape();
    void previewInserts();
    void previewSavesAndRefusesEmpty();
};

void TestCapture::uprightCutOut_data()
{
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<QPoint>("end");
    QTest::newRow("to bottom right") << QPoint(10, 20) << QPoint(40, 35);
    QTest::newRow("to top left") << QPoint(40, 35) << QPoint(10, 20);
    QTest::newRow("to top right") << QPoint(10, 35) << QPoint(40, 20);
    QTest::newRow("to bottom left") << QPoint(40, 20) << QPoint(10, 35);
}

void TestCapture::uprightCutOut()
{
    QFETCH(QPoint, start);
    QFETCH(QPoint, end);
    const QImage screen = pattern(64, 48);
    // The size is the difference of the corners, 40 - 10 = 30 and 35 - 20 = 15, so the far column
    // and row are not part of the cut.
    QCOMPARE(capture::uprightRect(start, end), QRect(10, 20, 30, 15));
    const QImage cut = capture::cutOut(screen, start, end);
    QCOMPARE(cut, screen.copy(10, 20, 30, 15));
    // Zero width or height gives no picture at all.
    QVERIFY(capture::cutOut(screen, start, QPoint(start.x(), end.y())).isNull());
}

void TestCapture::panelJump_data()
{
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<bool>("jumps");
    QTest::newRow("inside") << QPoint(100, 100) << true;
    // A QRect of 243 by 242 at the origin ends at 242, 241; onPanel reaches one pixel further, so
    // 243, 242 still counts and 244 does not.
    QTest::newRow("far edge included") << QPoint(243, 242) << true;
    QTest::newRow("just outside") << QPoint(244, 100) << false;
}

void TestCapture::panelJump()
{
    QFETCH(QPoint, pointer);
    QFETCH(bool, jumps);
    const QSize screen(1920, 1080);
    const QRect topLeft(0, 0, 243, 242);
    QCOMPARE(capture::onPanel(topLeft, pointer), jumps);
    const QPoint there = capture::panelJump(topLeft, screen);
    QCOMPARE(there, QPoint(1920 - 243, 1080 - 242));
    // And back again from the bottom right corner.
    QCOMPARE(capture::panelJump(QRect(there, topLeft.size()), screen), QPoint(0, 0));
}

void TestCapture::invertingRestores_data()
{
    QTest::addColumn<QPoint>("a");
    QTest::addColumn<QPoint>("b");
    QTest::addColumn<int>("changed"); // pixels one outline changes
    // Both corners belong to the outline: 11 columns by 6 rows, two full rows of 11 and two sides
    // of the 4 rows between. A corner counted twice would be inverted back and lower the number.
    QTest::newRow("rectangle") << QPoint(5, 5) << QPoint(15, 10) << 2 * 11 + 2 * 4;
    QTest::newRow("reversed") << QPoint(15, 10) << QPoint(5, 5) << 2 * 11 + 2 * 4;
    // A flat outline has one row, not two that cancel each other; likewise the single point below.
    QTest::newRow("line") << QPoint(5, 5) << QPoint(15, 5) << 11;
    QTest::newRow("point") << QPoint(5, 5) << QPoint(5, 5) << 1;
    QTest::newRow("two rows") << QPoint(5, 5) << QPoint(6, 6) << 4;
    // The picture is 32 by 24, so of the top edge columns 30 and 31 remain, and of the left side
    // rows 21 to 23; the other two edges lie outside.
    QTest::newRow("off the edge") << QPoint(30, 20) << QPoint(40, 30) << 2 + 3;
}

void TestCapture::invertingRestores()
{
    QFETCH(QPoint, a);
    QFETCH(QPoint, b);
    QFETCH(int, changed);
    const QImage original = pattern(32, 24);
    QImage image = original;
    capture::invertOutline(image, a, b);
    int differ = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            differ += image.pixel(x, y) != original.pixel(x, y);
    QCOMPARE(differ, changed);
    QCOMPARE(image.pixel(qMin(a.x(), b.x()), qMin(a.y(), b.y())) & 0xffffff,
             ~original.pixel(qMin(a.x(), b.x()), qMin(a.y(), b.y())) & 0xffffff);
    // Drawing is its own undoing: a second pass, with the corners swapped here, must give back
    // each pixel. That allows an outline to be erased without a saved copy.
    capture::invertOutline(image, b, a);
    QCOMPARE(image, original);

    capture::invertCrosshair(image, a);
    QCOMPARE(image.pixel(a.x(), 0) & 0xffffff, ~original.pixel(a.x(), 0) & 0xffffff);
    QCOMPARE(image.pixel(0, a.y()) & 0xffffff, ~original.pixel(0, a.y()) & 0xffffff);
    // Row and column cross here; inverting the pixel once for each would leave it unchanged.
    QCOMPARE(image.pixel(a) & 0xffffff, ~original.pixel(a) & 0xffffff);
    capture::invertCrosshair(image, a);
    QCOMPARE(image, original);
}

void TestCapture::magnifier()
{
    const QImage screen = pattern(100, 80);
    // 40 by 40 pixels around the pointer: 50 - 20 = 30 and 40 - 20 = 20. A target of the same size
    // is therefore a plain copy.
    QCOMPARE(capture::magnifierSource(QPoint(50, 40)), QRect(30, 20, 40, 40));
    const QImage m = capture::magnified(screen, QPoint(50, 40), QSize(40, 40));
    QCOMPARE(m, screen.copy(30, 20, 40, 40));
    QCOMPARE(capture::magnified(screen, QPoint(50, 40), QSize(211, 110)).size(), QSize(211, 110));
    // At the corner the part off the screen is black.
    const QImage corner = capture::magnified(screen, QPoint(0, 0), QSize(40, 40));
    // The source starts at -20, -20 here, so the screen's first pixel shows up at 20, 20.
    QCOMPARE(corner.pixel(0, 0), qRgb(0, 0, 0));
    QCOMPARE(corner.pixel(20, 20), screen.pixel(0, 0));
}

void TestCapture::formats_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("magic");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("jpg") << "cut.jpg" << QByteArray("\xff\xd8\xff") << QByteArray("jpeg");
    QTest::newRow("JPEG upper case") << "cut.JPEG" << QByteArray("\xff\xd8\xff") << QByteArray("jpeg");
    QTest::newRow("png") << "cut.png" << QByteArray("\x89PNG") << QByteArray("png");
    QTest::newRow("bmp") << "cut.bmp" << QByteArray("BM") << QByteArray("bmp");
}

void TestCapture::formats()
CF_TRY {
    QFETCH(QString, name);
    QFETCH(QByteArray, magic);
    QFETCH(QByteArray, format);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    const QImage cut = pattern(30, 15);
    capture::saveImage(cut, path);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.read(magic.size()), magic);
    f.close();
    QImage back;
    // The format is given, so the loader reads the file as that format. Only the size is compared,
    // since JPEG does not keep exact colours.
    QVERIFY(back.load(path, format.constData()));
    QCOMPARE(back.size(), QSize(30, 15));
    // An ending outside the supported formats, an empty picture and a missing folder each throw,
    // so a caller cannot take the file for written.
    QVERIFY_THROWS_EXCEPTION(Error, capture::saveImage(cut, dir.filePath(QStringLiteral("cut.gif"))));
    QVERIFY_THROWS_EXCEPTION(Error, capture::saveImage(QImage(), path));
    QVERIFY_THROWS_EXCEPTION(Error, capture::saveImage(cut, dir.filePath(QStringLiteral("none/cut.png"))));
}
CF_TEST_GUARD

void TestCapture::waylandRefused_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("waylandDisplay");
    QTest::addColumn<bool>("refused");
    QTest::newRow("X11") << "xcb" << false << false;
    // The xcb platform alone is not enough: with a Wayland display present the grab is refused all
    // the same.
    QTest::newRow("XWayland") << "xcb" << true << true;
    QTest::newRow("Wayland") << "wayland" << true << true;
    QTest::newRow("Wayland EGL") << "wayland-egl" << true << true;
}

void TestCapture::waylandRefused()
{
    QFETCH(QString, platform);
    QFETCH(bool, waylandDisplay);
    QFETCH(bool, refused);
    // Platform and display are passed in, so the rows need no such session. An empty answer means
    // there is no problem.
    const QString problem = capture::grabProblem(platform, waylandDisplay);
    QCOMPARE(!problem.isEmpty(), refused);
    if (refused)
        QVERIFY(problem.contains(QStringLiteral("X11")));
}

void TestCapture::selectingInWindow()
{
    const QImage screen = pattern(400, 300);
    TFrmFullScreen w(screen);
    // The window is on the stack, so closing must not delete it. This matters when the second
    // corner closes it.
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    QSignalSpy picked(&w, &TFrmFullScreen::selected);
    QCOMPARE(w.Panel1->geometry(), QRect(0, 0, 243, 242));
    QTest::mouseMove(w.Image1, QPoint(300, 250));
    QVERIFY(w.picture() != screen); // the crosshair
    // Onto the panel: it jumps to the bottom right corner.
    w.trackPointer(QPoint(10, 10));
    // The panel now covers x from 157 and y from 58. The press at 120, 90 stays left of it.
    QCOMPARE(w.Panel1->pos(), QPoint(400 - 243, 300 - 242));
    QTest::mousePress(w.Image1, Qt::LeftButton, {}, QPoint(120, 90));
    QCOMPARE(w.beginX->text(), QStringLiteral("X=120"));
    QCOMPARE(w.beginY->text(), QStringLiteral("Y=90"));
    QTest::mouseMove(w.Image1, QPoint(60, 70));
    QTest::mouseMove(w.Image1, QPoint(20, 40));
    QCOMPARE(w.endX->text(), QStringLiteral("X=20"));
    QCOMPARE(w.endY->text(), QStringLiteral("Y=40"));
    // The selection is made by two presses, not by a drag: this one sets the far corner and
    // finishes.
    QTest::mousePress(w.Image1, Qt::LeftButton, {}, QPoint(20, 40));
    QCOMPARE(picked.count(), 1);
    // Upright, from the clean screen: neither crosshair nor outline in it.
    QCOMPARE(picked.first().first().value<QImage>(), screen.copy(20, 40, 100, 50));
    QVERIFY(!w.isVisible());
}

// A pointer event at pos of widget, as the window system delivers it.
static void pointerAt(QWidget *widget, QEvent::Type type, QPointF pos, Qt::MouseButton button = Qt::NoButton)
{
    // Takes fractional positions, which QTest's own mouse calls with QPoint cannot express.
    // sendEvent returns after the widget has handled the event, so results can be checked at once.
    QMouseEvent e(type, pos, widget->mapToGlobal(pos), button, button, {});
    QApplication::sendEvent(widget, &e);
}

void TestCapture::selectingOnHighDpiPicture()
{
    // From a screen at 200 %: two by two of its pixels to one of the window's.
    QImage screen = pattern(800, 600);
    screen.setDevicePixelRatio(2);
    TFrmFullScreen w(screen);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    QCOMPARE(w.Image1->size(), QSize(400, 300));
    QSignalSpy picked(&w, &TFrmFullScreen::selected);
    // The panel keeps to the window's corners.
    pointerAt(w.Panel1, QEvent::MouseMove, QPointF(10, 10));
    QCOMPARE(w.Panel1->pos(), QPoint(400 - 243, 300 - 242));
    // The magnifier is drawn at the screen's resolution.
    QCOMPARE(w.Image2->pixmap().size(), w.Image2->size() * 2);
    // Between two of our pixels the pointer is on one of the screen's.
    pointerAt(w.Image1, QEvent::MouseButtonPress, QPointF(60.5, 45), Qt::LeftButton);
    // 60.5 × 2 = 121: rounding the position before scaling would give an even number.
    QCOMPARE(w.beginX->text(), QStringLiteral("X=121"));
    QCOMPARE(w.beginY->text(), QStringLiteral("Y=90"));
    pointerAt(w.Image1, QEvent::MouseMove, QPointF(10, 20));
    QCOMPARE(w.endX->text(), QStringLiteral("X=20"));
    QCOMPARE(w.endY->text(), QStringLiteral("Y=40"));
    pointerAt(w.Image1, QEvent::MouseButtonPress, QPointF(10, 20), Qt::LeftButton);
    QCOMPARE(picked.count(), 1);
    const QImage cut = picked.first().first().value<QImage>();
    // From 20 to 121 is 101 columns and from 40 to 90 is 50 rows, in the screen's own pixels.
    QCOMPARE(cut, screen.copy(20, 40, 101, 50));
    QCOMPARE(cut.devicePixelRatio(), 2.0);
}

void TestCapture::dropAndEscape()
{
    const QImage screen = pattern(300, 260);
    TFrmFullScreen w(screen);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    QSignalSpy picked(&w, &TFrmFullScreen::selected);
    QSignalSpy cancelled(&w, &TFrmFullScreen::cancelled);
    w.trackPointer(QPoint(250, 250));
    // Kept to compare with after the drop. At 250, 250 the pointer is clear of the panel's 243 by
    // 242 in the top left corner.
    const QImage withCrosshair = w.picture();
    w.selectCorner(Qt::LeftButton, QPoint(250, 250));
    w.trackPointer(QPoint(280, 255));
    w.selectCorner(Qt::RightButton, QPoint(280, 255));
    // Dropped: the crosshair is back where it was, the outline gone.
    QVERIFY(!w.selecting());
    // The crosshair stands at 250, 250 again, where the selection began, not at 280, 255 where the
    // right button was pressed.
    QCOMPARE(w.picture(), withCrosshair);
    w.trackPointer(QPoint(260, 255));
    w.selectCorner(Qt::LeftButton, QPoint(260, 255));
    QVERIFY(w.selecting());
    QTest::keyClick(&w, Qt::Key_Escape);
    QCOMPARE(cancelled.count(), 1);
    QCOMPARE(picked.count(), 0);
    QVERIFY(!w.isVisible());
}

void TestCapture::previewInserts()
CF_TRY {
    ScriptPrompter prompts;
    PictureHost host;
    const QImage cut = pattern(57, 31);
    // The preview gets a function that finds the host, not the host itself. host is declared
    // first, as the lambda refers to it.
    TFrmCutImage preview(cut, [&host]() -> DocumentHost * { return &host; });
    QCOMPARE(preview.windowTitle(), QStringLiteral("捕捉图片"));
    QStringList buttons;
    for (QAction *a : preview.toolBar->actions())
        buttons << a->text();
    QCOMPARE(buttons, (QStringList {"重新捕捉", "另存为..", "保存退出"}));
    preview.show();
    preview.insertAndClose();
    // The picture goes in before the document is activated. The list would also hold a third entry
    // if the file's name did not end in .png.
    QCOMPARE(host.calls, (QStringList {"AddInlinePicture", "ActivateDocument"}));
    QCOMPARE(host.insertedSize, QSize(57, 31));
    QVERIFY(!preview.isVisible());
    // The file handed to the host is temporary and must be gone once the preview has closed.
    QVERIFY(!QFile::exists(TFrmCutImage::temporaryPicture()));

    // No project window, or one without a document: nothing inserted, the preview closes.
    for (bool withHost : {false, true}) {
        host.calls.clear();
        host.document = false;
        // First round: no host at all. Second round: a host whose HasDocument gives false.
        TFrmCutImage other(cut, [&]() -> DocumentHost * { return withHost ? &host : nullptr; });
        other.show();
        other.insertAndClose();
        QVERIFY(host.calls.isEmpty());
        QVERIFY(!other.isVisible());
    }
}
CF_TEST_GUARD

void TestCapture::previewSavesAndRefusesEmpty()
CF_TRY {
    ScriptPrompter prompts;
    QTemporaryDir dir;
    PictureHost host;
    TFrmCutImage preview(pattern(20, 10), [&host]() -> DocumentHost * { return &host; });
    preview.show();
    prompts.saveAs = dir.filePath(QStringLiteral("shot.jpg"));
    preview.saveImageAs();
    QCOMPARE(prompts.dialogs.size(), 1);
    QVERIFY(prompts.dialogs.first().startsWith(QStringLiteral("保存图片|")));
    QVERIFY(prompts.dialogs.first().endsWith(QStringLiteral("|jpg")));
    QFile f(prompts.saveAs);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.read(2), QByteArray("\xff\xd8"));
    QVERIFY(preview.isVisible()); // the preview stays open

    // An empty selection saves and inserts nothing, and says so.
    TFrmCutImage empty(QImage(), [&host]() -> DocumentHost * { return &host; });
    empty.show();
    empty.saveImageAs();
    // Still one: the empty picture is refused before a file name is asked for.
    QCOMPARE(prompts.dialogs.size(), 1);
    empty.insertAndClose();
    QVERIFY(host.calls.isEmpty());
    // One message from saving and one from inserting; the successful save above gave none. The
    // host has a document, so the empty picture alone stopped the insertion.
    QCOMPARE(prompts.messages.size(), 2);
    QVERIFY(prompts.messages.first().contains(QStringLiteral("零")));
}
CF_TEST_GUARD

QTEST_MAIN(TestCapture)
#include "tst_capture.moc"
