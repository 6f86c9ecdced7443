#include "capture/ScreenCapture.h"

#include "base/Error.h"
#include "base/Prompter.h"
#include "capture/Capture.h"
#include "capture/TFrmCutImage.h"
#include "capture/TFrmFullScreen.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace cf::ScreenCapture {

namespace {

// Lets the windows below the hidden ones repaint before the grab.
void letScreenRedraw()
{
    QCoreApplication::processEvents();
    QEventLoop loop;
    QTimer::singleShot(250, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void restore(QWidget *mainWindow)
{
    if (mainWindow)
        mainWindow->showMaximized();
}

} // namespace

QImage grabPrimaryScreen()
{
    const QString problem = capture::grabProblem();
    if (!problem.isEmpty())
        throw Error(problem);
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        throw Error(QStringLiteral("找不到屏幕，无法捕捉图片。"));
    const QRect g = screen->geometry();
    const QPixmap shot = screen->grabWindow(0, g.x(), g.y(), g.width(), g.height());
    if (shot.isNull())
        throw Error(QStringLiteral("无法截取屏幕图像。"));
    // Every pixel of the screen, also where ours are larger than its own (a
    // screen at 200 %); the resolution says how large they are, so that a cut-out
    // goes into the document at the size it had on the screen.
    const qreal ratio = screen->devicePixelRatio();
    QImage image = shot.toImage().convertToFormat(QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    const int dotsPerMeter = qRound(96 * ratio / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    return image;
}

void captureImages(QWidget *mainWindow, std::function<DocumentHost *()> host)
{
    const QString problem = capture::grabProblem();
    if (!problem.isEmpty()) {
        prompter().information(problem);
        return;
    }
    const Prompter::Answer answer =
        prompter().questionYesNoCancel(QStringLiteral("是否隐藏本软件的所有窗口，便于截取后面的图片？"));
    if (answer == Prompter::Answer::Cancel)
        return;
    QPointer<QWidget> main = mainWindow;
    if (answer == Prompter::Answer::Yes && main) {
        main->showMinimized();
        main->hide();
    }
    // Also on No: the question's own box must be gone from the screen.
    letScreenRedraw();
    QImage screen;
    try {
        screen = grabPrimaryScreen();
    } catch (...) {
        restore(main);
        throw;
    }
    auto *full = new TFrmFullScreen(screen);
    screen = QImage();
    QObject::connect(full, &TFrmFullScreen::cancelled, [main] { restore(main); });
    QObject::connect(full, &TFrmFullScreen::selected, qApp, [main, host](const QImage &cut) {
        restore(main);
        TFrmCutImage preview(cut, host, main);
        bool again = false;
        QObject::connect(&preview, &TFrmCutImage::afreshCut, [&again] { again = true; });
        preview.exec();
        if (again)
            // From the question on, once the preview has gone.
            QTimer::singleShot(0, main ? static_cast<QObject *>(main.data()) : qApp, [main, host] { captureImages(main, host); });
    }, Qt::QueuedConnection);
    full->setGeometry(QGuiApplication::primaryScreen()->geometry());
    full->showFullScreen();
    full->raise();
    full->activateWindow();
}

} // namespace cf::ScreenCapture
