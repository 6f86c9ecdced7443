// Without a widget application (the command-line tool) the progress
// operations do nothing, where a window would abort the program.
#include "records/Progress.h"

#include <QCoreApplication>
#include <QtTest>

class TestProgressCli : public QObject
{
    Q_OBJECT
private slots:
    void operationsDoNothing()
    {
        cf::ShowProgress(QStringLiteral("统计"), 3);
        cf::StepProgress(1);
        cf::SetProgressPosition(2);
        cf::SetProgressTitle(QStringLiteral("标题"));
        cf::SetProgressDetail(QStringLiteral("细节"));
        cf::SetProgressTitleMax(QStringLiteral("标题"), 5);
        cf::CloseProgress();
    }
};

QTEST_GUILESS_MAIN(TestProgressCli)
#include "tst_progress_cli.moc"
