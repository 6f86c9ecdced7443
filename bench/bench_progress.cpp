// The progress window's cost inside a loop: StepProgress as built (drawing at
// most every 30 ms) against the same loop drawing the window on every step,
// as a window without the limit would. Prints medians and the ratio. Run on
// the platform the program uses (xcb) for the figures that matter; offscreen
// shows the painting alone.
#include "BenchCommon.h"
#include "records/Progress.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace cf;
using bench::median;

namespace {

constexpr int Steps = 5000;
constexpr int Runs = 5;

QWidget *progressWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("TProgressForm"))
            return w;
    }
    return nullptr;
}

double runOnce(bool drawEveryStep)
{
    ShowProgress(QStringLiteral("统计"), Steps);
    QWidget *w = progressWindow();
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < Steps; ++i) {
        StepProgress(1);
        if (drawEveryStep)
            w->repaint();
        if (i % 100 == 0)
            SetProgressDetail(QStringLiteral("第 %1 项").arg(i)); // a loop's usual detail updates
    }
    const double ms = clock.nsecsElapsed() / 1e6;
    CloseProgress();
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    InstallProgressWindow();
    QWidget main;
    main.resize(800, 600);
    main.show();
    runOnce(false); // warm up fonts and the backing store

    std::vector<double> limited, every;
    for (int r = 0; r < Runs; ++r) {
        limited.push_back(runOnce(false));
        every.push_back(runOnce(true));
    }
    const double a = median(limited), b = median(every);
    std::printf("platform %s, %d steps\n", qPrintable(QGuiApplication::platformName()), Steps);
    std::printf("limited drawing   %8.1f ms  (%.2f us/step)\n", a, a * 1000 / Steps);
    std::printf("draw every step   %8.1f ms  (%.2f us/step)\n", b, b * 1000 / Steps);
    std::printf("ratio             %8.1fx\n", b / a);
    return 0;
}
