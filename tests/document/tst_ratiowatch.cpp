// A window moved between a screen at 100 % and one at 200 %: the watch of
// the document panel tells each change of ratio once, and only changes.
#include "document/ViewZoom.h"

#include <QApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest>

using namespace cf;

class TestRatioWatch : public QObject
{
    Q_OBJECT

private slots:
    void followsWindowAcrossScreens();
    void followsNewWindowAfterReparenting();
};

namespace {

QScreen *screenAt(qreal ratio)
{
    for (QScreen *s : QGuiApplication::screens())
        if (qFuzzyCompare(s->devicePixelRatio(), ratio))
            return s;
    return nullptr;
}

void moveTo(QWidget &window, QScreen *screen)
{
    window.windowHandle()->setScreen(screen);
    window.move(screen->geometry().topLeft() + QPoint(10, 10));
}

} // namespace

void TestRatioWatch::followsWindowAcrossScreens()
{
    QScreen *normal = screenAt(1), *high = screenAt(2);
    QVERIFY2(normal && high, "two screens, at 100 % and 200 %");
    QWidget window;
    window.resize(300, 200);
    auto *layout = new QVBoxLayout(&window);
    auto *panel = new QWidget;
    panel->setAttribute(Qt::WA_NativeWindow);
    layout->addWidget(panel);
    auto *watch = new DevicePixelRatioWatch(panel);
    QSignalSpy changes(watch, &DevicePixelRatioWatch::ratioChanged);
    window.winId();
    moveTo(window, normal);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(panel->devicePixelRatioF(), 1.0);
    changes.clear();

    moveTo(window, high);
    QTRY_COMPARE(changes.count(), 1);
    QCOMPARE(changes.last().first().toReal(), 2.0);
    QCOMPARE(watch->ratio(), 2.0);
    QCOMPARE(viewzoom::percentFor(panel, 100, 1.0), 200);

    // Back again; a move within one screen tells nothing.
    moveTo(window, normal);
    QTRY_COMPARE(changes.count(), 2);
    QCOMPARE(changes.last().first().toReal(), 1.0);
    window.move(normal->geometry().topLeft() + QPoint(40, 30));
    QCoreApplication::processEvents();
    QCOMPARE(changes.count(), 2);
}

void TestRatioWatch::followsNewWindowAfterReparenting()
{
    QScreen *normal = screenAt(1), *high = screenAt(2);
    QVERIFY2(normal && high, "two screens, at 100 % and 200 %");
    // The panel is made before it is put on a tab of the project window.
    auto *panel = new QWidget;
    auto *watch = new DevicePixelRatioWatch(panel);
    QSignalSpy changes(watch, &DevicePixelRatioWatch::ratioChanged);
    QWidget window;
    window.resize(300, 200);
    (new QVBoxLayout(&window))->addWidget(panel);
    window.winId();
    moveTo(window, high);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(watch->ratio(), 2.0);
    changes.clear();
    moveTo(window, normal);
    QTRY_COMPARE(changes.count(), 1);
    QCOMPARE(watch->ratio(), 1.0);
}

int main(int argc, char **argv)
{
    // Two screens side by side, the right one at 200 %.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly))
        return 2;
    f.write(R"({"screens": [
        {"name": "normal", "x": 0, "y": 0, "width": 800, "height": 600, "logicalDpi": 96, "logicalBaseDpi": 96},
        {"name": "high", "x": 800, "y": 0, "width": 800, "height": 600, "logicalDpi": 192, "logicalBaseDpi": 96}
    ]})");
    f.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    QApplication app(argc, argv);
    TestRatioWatch test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ratiowatch.moc"
