// The small windows used beside the page on a real X server: each tells the
// window manager whose it is (WM_TRANSIENT_FOR), so a click into the page does
// not send it under the main window; Esc closes each.
#include "XWindowProps.h"
#include "base/AppFolder.h"
#include "document/FindTextDialog.h"
#include "libraries/TFrmPingYu.h"
#include "libraries/TFrmSign.h"
#include "project/Resources.h"

#include <QApplication>
#include <QMainWindow>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

using namespace cf;
using test::transientFor;

// Shows a main window, opens one small window beside it per data row, and checks two results: the
// X property read back from the server names the main window, and Esc makes the small window go
// away. The row's key picks the way to open it; from there on all rows run the same steps through
// one guarded pointer.
class TestWindowStacking : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips the whole class, so other platforms do not report failures.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server");
        if (QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty())
            QSKIP("needs xprop");
        initResources();
        AppFolder::setPath(QStringLiteral(CF_APP_DIR));
    }

    void ownedAndClosedByEsc_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("评语库") << QStringLiteral("pingyu");
        QTest::newRow("符号") << QStringLiteral("sign");
        QTest::newRow("Word查找") << QStringLiteral("find");
    }
    void ownedAndClosedByEsc()
    {
        QFETCH(QString, window);
        QMainWindow main;
        main.resize(900, 700);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));

        // Declared after main and so destroyed before it; a parent widget deletes its children,
        // which must not happen to a dialog this pointer still owns.
        std::unique_ptr<FindTextDialog> find;
        // Turns null if the window deletes itself on closing, so the last check can accept either
        // a deleted or a hidden window.
        QPointer<QWidget> w;
        if (window == QLatin1String("pingyu")) {
            w = TFrmPingYu::open(&main);
        } else if (window == QLatin1String("sign")) {
            w = TFrmSign::showForDocument([](const QString &) {}, &main);
        } else {
            find = std::make_unique<FindTextDialog>([](const QString &, bool) { return false; }, &main);
            find->show();
            w = find.get();
        }
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // Retried, because the property is read from the X server and may lag behind the window's
        // exposure.
        QTRY_COMPARE(transientFor(w->winId()), main.winId());

        w->activateWindow();
        QTRY_VERIFY(w->isActiveWindow());
        // Sent to the focused child where there is one, as a real key press would be, so a child
        // that swallows Esc makes the test fail.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w.data(), Qt::Key_Escape);
        QTRY_VERIFY(!w || !w->isVisible());
    }
};

QTEST_MAIN(TestWindowStacking)
#include "tst_windowstacking.moc"
