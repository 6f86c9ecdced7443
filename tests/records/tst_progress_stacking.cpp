// The progress window on a real X server: the window manager is told whose it
// is (WM_TRANSIENT_FOR), so it stays above that window and not under it.
#include "XWindowProps.h"
#include "records/Progress.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QProcess>
#include <QRegularExpression>
#include <QWidget>
#include <QtTest>

using namespace cf;
using test::transientFor;

namespace {
QWidget *progressWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("TProgressForm"))
            return w;
    }
    return nullptr;
}

} // namespace

class TestProgressStacking : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server");
        if (QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty())
            QSKIP("needs xprop");
        InstallProgressWindow();
    }
    void cleanup() { CloseProgress(); }

    // The statistics run shows it over the main window, the PDF export over its dialog.
    void ownedByTheWindowBelow_data()
    {
        QTest::addColumn<bool>("overDialog");
        QTest::newRow("main window") << false;
        QTest::newRow("modal dialog") << true;
    }
    void ownedByTheWindowBelow()
    {
        QFETCH(bool, overDialog);
        QMainWindow main;
        main.resize(800, 600);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QDialog dialog(&main);
        if (overDialog) {
            dialog.setModal(true);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        }
        const WId owner = overDialog ? dialog.winId() : main.winId();

        ShowProgress(QStringLiteral("正在分析数据"), 3);
        QWidget *form = progressWindow();
        QVERIFY(form);
        QVERIFY(QTest::qWaitForWindowExposed(form));
        QTRY_COMPARE(transientFor(form->winId()), owner);
    }
};

QTEST_MAIN(TestProgressStacking)
#include "tst_progress_stacking.moc"
