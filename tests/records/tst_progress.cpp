// The progress window: percentage and bar rules, the state a new or reused
// window shows, the other windows disabled while it is up, and the operations
// doing nothing without a window.
#include "records/Progress.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QWindow>
#include <QProgressBar>
#include <QWidget>
#include <QtTest>

using namespace cf;

namespace {
QWidget *progressWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("TProgressForm"))
            return w;
    }
    return nullptr;
}

QString text(const char *label)
{
    return progressWindow()->findChild<QLabel *>(QLatin1String(label))->text();
}

QProgressBar *bar()
{
    return progressWindow()->findChild<QProgressBar *>(QStringLiteral("ProgressBar"));
}
} // namespace

class TestProgress : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { InstallProgressWindow(); }
    void cleanup();
    void percentage_data();
    void percentage();
    void windowLayout();
    void reusedWindowKeepsState();
    void otherWindowsDisabled();
    void nothingWithoutWindow();
};

void TestProgress::cleanup()
{
    CloseProgress();
    QVERIFY(!progressWindow());
}

void TestProgress::percentage_data()
{
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("position"); // -1: not set
    QTest::addColumn<QList<int>>("steps");
    QTest::addColumn<QString>("percent");
    QTest::addColumn<int>("barValue");
    QTest::addColumn<bool>("barFull");

    QTest::newRow("1 of 3") << 3 << 1 << QList<int>() << "已完成：33%" << 1 << false;
    QTest::newRow("2 of 3") << 3 << 2 << QList<int>() << "已完成：67%" << 2 << false;
    QTest::newRow("steps to 2 of 3") << 3 << -1 << QList<int> {1, 1} << "已完成：67%" << 2 << false;
    QTest::newRow("three steps over max 2") << 2 << -1 << QList<int> {1, 1, 1} << "已完成：100%" << 2 << true;
    QTest::newRow("max 0 steps show nothing") << 0 << -1 << QList<int> {1, 5} << "" << 0 << false;
    QTest::newRow("large run") << 10000 << -1 << QList<int>(9999, 1) << "已完成：100%" << 9999 << false;
}

void TestProgress::percentage()
{
    QFETCH(int, max);
    QFETCH(int, position);
    QFETCH(QList<int>, steps);
    QFETCH(QString, percent);
    QFETCH(int, barValue);
    QFETCH(bool, barFull);

    ShowProgress(QStringLiteral("统计"), max);
    if (position >= 0)
        SetProgressPosition(position);
    for (int s : steps)
        StepProgress(s);
    QCOMPARE(text("LblThru"), percent);
    QCOMPARE(bar()->value(), barValue);
    QCOMPARE(bar()->value() == bar()->maximum(), barFull);
    QVERIFY(bar()->minimum() < bar()->maximum()); // never the busy indicator
}

void TestProgress::windowLayout()
{
    ShowProgress(QStringLiteral("正在加载资料模板"), 10);
    QWidget *w = progressWindow();
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("进度显示"));
    QCOMPARE(w->size(), QSize(360, 81));
    QVERIFY(w->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(w->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(text("lblTitle"), QStringLiteral("正在加载资料模板"));
    QCOMPARE(text("lblListTitle"), QStringLiteral("请稍候..."));
    QCOMPARE(text("LblThru"), QString());
    QCOMPARE(bar()->value(), 0);
    QCOMPARE(bar()->geometry(), QRect(8, 51, 344, 20));
    QCOMPARE(w->findChild<QLabel *>(QStringLiteral("LblThru"))->pos(), QPoint(283, 31));

    SetProgressDetail(QStringLiteral("地基与基础"));
    QCOMPARE(text("lblListTitle"), QStringLiteral("地基与基础"));
    SetProgressTitleMax(QStringLiteral("第二轮"), 4);
    QCOMPARE(text("lblTitle"), QStringLiteral("第二轮"));
    StepProgress(1);
    QCOMPARE(text("LblThru"), QStringLiteral("已完成：25%"));
}

void TestProgress::reusedWindowKeepsState()
{
    ShowProgress(QStringLiteral("一"), 4);
    StepProgress(3);
    SetProgressDetail(QStringLiteral("细节"));
    QWidget *first = progressWindow();
    ShowProgress(QStringLiteral("二"), 8);
    QCOMPARE(progressWindow(), first);
    QCOMPARE(text("lblTitle"), QStringLiteral("二"));
    QCOMPARE(text("lblListTitle"), QStringLiteral("细节"));
    QCOMPARE(text("LblThru"), QStringLiteral("已完成：75%"));
    QCOMPARE(bar()->value(), 3);

    CloseProgress();
    ShowProgress(QStringLiteral("三"), 4);
    QCOMPARE(text("lblListTitle"), QStringLiteral("请稍候..."));
    QCOMPARE(text("LblThru"), QString());
    QCOMPARE(bar()->value(), 0);
}

void TestProgress::otherWindowsDisabled()
{
    QMainWindow main;
    QWidget tool, alreadyOff;
    main.show();
    tool.show();
    alreadyOff.setEnabled(false);
    alreadyOff.show();
    QWidget hidden;

    ShowProgress(QStringLiteral("统计"), 3);
    QVERIFY(!main.isEnabled());
    QVERIFY(!tool.isEnabled());
    QVERIFY(progressWindow()->isEnabled());
    // Kept above the main window, not above every program.
    QCOMPARE(progressWindow()->windowHandle()->transientParent(), main.windowHandle());
    QWidget late;
    late.show();
    ShowProgress(QStringLiteral("统计"), 3); // a second loop on the same window
    QVERIFY(!late.isEnabled());

    // A command waiting for the main window to be enabled (ending the session
    // does) must not run inside the command that is closing the window: what
    // the closing pumps still finds the main window disabled.
    bool ran = false, enabledWhenRun = false;
    QTimer::singleShot(0, &main, [&] {
        ran = true;
        enabledWhenRun = main.isEnabled();
    });
    CloseProgress();
    if (ran)
        QVERIFY(!enabledWhenRun);
    QVERIFY(main.isEnabled());
    QVERIFY(tool.isEnabled());
    QVERIFY(late.isEnabled());
    QVERIFY(!alreadyOff.isEnabled());
    QVERIFY(hidden.isEnabled());
}

void TestProgress::nothingWithoutWindow()
{
    QWidget main;
    main.show();
    CloseProgress();
    SetProgressPosition(3);
    StepProgress(1);
    SetProgressTitle(QStringLiteral("x"));
    SetProgressDetail(QStringLiteral("y"));
    SetProgressTitleMax(QStringLiteral("z"), 9);
    QVERIFY(!progressWindow());
    QVERIFY(main.isEnabled());
}

QTEST_MAIN(TestProgress)
#include "tst_progress.moc"
