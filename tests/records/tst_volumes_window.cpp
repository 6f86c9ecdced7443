// "组卷" on a project made from the sample library, with a real hidden office:
// the plan shown before anything is written, a page limit that splits a
// division, a record moved to the neighbouring part, the scope, the stop
// button, and the edits of the open record stored before the run.
#include "EditedRecordWindow.h"
#include "OfficeFixture.h"
#include "RecordingPrompter.h"
#include "TestGuard.h"

#include "base/AppFolder.h"
#include "base/WorkDir.h"
#include "document/LibreOfficeHost.h"
#include "project/ProjectSession.h"
#include "project/Resources.h"
#include "project/TFrmChild.h"
#include "records/PdfArchive.h"
#include "records/Progress.h"
#include "records/TFrmVolumes.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace cf;

namespace {

// "地基[一层,二层] 主体 第1册[一层]": the plan as the window shows it.
QString describe(const QTreeWidget *plan)
{
    QStringList parts;
    for (int i = 0; i < plan->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *v = plan->topLevelItem(i);
        QStringList names;
        for (int c = 0; c < v->childCount(); ++c)
            names << v->child(c)->text(0).section(QStringLiteral("（"), 1).chopped(1);
        // "01  主体 第1册（2 份）" -> "主体 第1册"
        parts << QStringLiteral("%1[%2]").arg(v->text(0).mid(4).section(QStringLiteral("（"), 0, 0), names.join(QLatin1Char(',')));
    }
    return parts.join(QLatin1Char(' '));
}

QTreeWidgetItem *recordItem(const QTreeWidget *plan, int volume, int record)
{
    return plan->topLevelItem(volume)->child(record);
}

} // namespace

class TestVolumesWindow : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_project;
    QPointer<TFrmChild> m_window;

    static QString cli(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral(CF_APP_DIR "/chengfeng-cli"), QStringList {QStringLiteral("--home"), QStringLiteral(CF_APP_DIR)} + args);
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            throw Error(QStringLiteral("chengfeng-cli %1 failed: %2").arg(args.join(QLatin1Char(' ')), QString::fromUtf8(p.readAllStandardError())));
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    static QString templateOf(const QString &name)
    {
        for (const QString &line : cli({QStringLiteral("templates"), QStringLiteral(CF_APP_DIR "/模板库/建筑工程.GMB")}).split(QLatin1Char('\n'))) {
            const QStringList cells = line.split(QLatin1Char('\t'));
            if (cells.size() == 7 && cells[6] == name)
                return cells[1];
        }
        return {};
    }

private slots:
    // 教学楼 { 2 地基 { 4 素土… { 5 一层, 6 二层 } }, 3 主体 { 7 模板… { 8 一层, 9 二层, 10 三层 } } }
    void initTestCase()
    CF_TRY {
        initResources();
        InstallProgressWindow();
        AppFolder::setPath(QStringLiteral(CF_APP_DIR));
        WorkDir::setPath(m_dir.filePath(QStringLiteral("work/")));
        QDir().mkpath(WorkDir::path());
        QVERIFY2(test::office(), qPrintable(test::officeFailure()));
        TFrmVolumes::setOfficeProvider([] { return test::office(); });
        m_project = m_dir.filePath(QStringLiteral("教学楼.GZL"));
        cli({QStringLiteral("new"), m_project, QStringLiteral("--library"), QStringLiteral("建筑工程.GMB")});
        QCOMPARE(cli({QStringLiteral("folder"), m_project, QStringLiteral("1"), QStringLiteral("地基")}), QStringLiteral("2"));
        QCOMPARE(cli({QStringLiteral("folder"), m_project, QStringLiteral("1"), QStringLiteral("主体")}), QStringLiteral("3"));
        cli({QStringLiteral("add"), m_project, templateOf(QStringLiteral("素土、灰土地基检验批质量验收记录")), QStringLiteral("--at"),
             QStringLiteral("2"), QStringLiteral("一层"), QStringLiteral("二层")});
        cli({QStringLiteral("add"), m_project, templateOf(QStringLiteral("模板检验批质量验收记录")), QStringLiteral("--at"),
             QStringLiteral("3"), QStringLiteral("一层"), QStringLiteral("二层"), QStringLiteral("三层")});
        m_window = new TFrmChild(m_project);
        m_window->show();
        QTRY_VERIFY_WITH_TIMEOUT(m_window->session().projectModel().tree().size() == 10, 20000);
    }
    CF_TEST_GUARD
    void cleanupTestCase()
    {
        delete m_window;
        TFrmVolumes::setOfficeProvider({});
    }

    // Counting shows the plan and writes nothing; the rule and the limit plan
    // again at once; edge records move to the neighbouring part; the volumes
    // written follow the plan as it was left.
    void planMoveAndWrite()
    CF_TRY {
        TFrmVolumes d(*m_window);
        test::TestPrompter p;
        const QString out = m_dir.filePath(QStringLiteral("案卷"));
        d.folder()->setText(out);
        QVERIFY(!d.writeButton()->isEnabled());
        d.BtnCountClick();
        QCOMPARE(p.log.size(), 0);
        QCOMPARE(describe(d.planTree()), QStringLiteral("地基与基础[一层,二层] 主体结构[一层,二层,三层]"));
        QVERIFY(!QFileInfo::exists(out));

        d.rule()->setCurrentIndex(1);
        QCOMPARE(describe(d.planTree()), QStringLiteral("地基[一层,二层] 主体[一层,二层,三层]"));
        d.rule()->setCurrentIndex(0);
        const int page = d.volumes().front().entries.front().pages;
        d.pageLimit()->setValue(2 * page);
        QCOMPARE(describe(d.planTree()),
                 QStringLiteral("地基与基础[一层,二层] 主体结构 第1册[一层,二层] 主体结构 第2册[三层]"));

        // The first record of a part goes back; the last of a part goes on.
        d.planTree()->setCurrentItem(recordItem(d.planTree(), 2, 0));
        d.moveSelected(false);
        QCOMPARE(describe(d.planTree()), QStringLiteral("地基与基础[一层,二层] 主体结构[一层,二层,三层]"));
        d.planTree()->setCurrentItem(recordItem(d.planTree(), 1, 2));
        d.moveSelected(true);
        d.planTree()->setCurrentItem(recordItem(d.planTree(), 1, 1));
        d.moveSelected(true);
        QCOMPARE(describe(d.planTree()),
                 QStringLiteral("地基与基础[一层,二层] 主体结构 第1册[一层] 主体结构 第2册[二层,三层]"));
        // Not across divisions.
        d.planTree()->setCurrentItem(recordItem(d.planTree(), 1, 0));
        d.moveSelected(false);
        QCOMPARE(describe(d.planTree()),
                 QStringLiteral("地基与基础[一层,二层] 主体结构 第1册[一层] 主体结构 第2册[二层,三层]"));

        d.BtnWriteClick();
        QCOMPARE(p.log.size(), 1);
        QVERIFY2(p.log[0].text.contains(QStringLiteral("已写出 3 卷")), qPrintable(p.log[0].text));
        QCOMPARE(d.written().size(), size_t(3));
        const VolumeFile &second = d.written()[2];
        QCOMPARE(second.records, 2);
        QVERIFY2(second.file.endsWith(QStringLiteral("03 主体结构 第2册.pdf")), qPrintable(second.file));
        QCOMPARE(PdfMerge::pageCount(second.file), second.pages);
    }
    CF_TEST_GUARD

    // Only the checked top-level nodes go into the volumes.
    void scope()
    CF_TRY {
        TFrmVolumes d(*m_window);
        test::TestPrompter p;
        d.scope()->item(1)->setCheckState(Qt::Unchecked);
        d.BtnCountClick();
        QCOMPARE(describe(d.planTree()), QStringLiteral("地基与基础[一层,二层]"));
        d.scope()->item(0)->setCheckState(Qt::Unchecked);
        QVERIFY(!d.writeButton()->isEnabled());
        d.BtnCountClick();
        QCOMPARE(p.log.size(), 1);
        QCOMPARE(p.log[0].text, QStringLiteral("请先勾选要组卷的范围。"));
    }
    CF_TEST_GUARD

    // 停止 while counting: no plan, nothing to write.
    void stopWhileCounting()
    CF_TRY {
        TFrmVolumes d(*m_window);
        test::TestPrompter p;
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *title = w->findChild<QLabel *>(QStringLiteral("lblTitle"));
                auto *stop = w->findChild<QPushButton *>(QStringLiteral("BtnStop"));
                if (title && stop && title->text().contains(QStringLiteral("第 2 份，共 5 份"))) {
                    stop->click();
                    watch.stop();
                }
            }
        });
        watch.start();
        d.BtnCountClick();
        QCOMPARE(d.planTree()->topLevelItemCount(), 0);
        QVERIFY(!d.writeButton()->isEnabled());
        QCOMPARE(d.findChild<QLabel *>(QStringLiteral("LblSummary"))->text(), QStringLiteral("已停止，没有计算完页数。"));
    }
    CF_TEST_GUARD

    // The record open in the window goes into the volume with its edits, stored first.
    void openRecordStoredFirst()
    CF_TRY {
        const std::unique_ptr<TFrmChild> window = test::windowWithEditedRecord(m_project, QStringLiteral("6"), QStringLiteral("二层东段"));
        QVERIFY(window);

        TFrmVolumes d(*window);
        test::TestPrompter p;
        d.scope()->item(1)->setCheckState(Qt::Unchecked);
        d.folder()->setText(m_dir.filePath(QStringLiteral("edited")));
        d.BtnCountClick();
        d.BtnWriteClick();
        QCOMPARE(d.written().size(), size_t(1));
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {d.written()[0].file, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(60000));
        QVERIFY(QString::fromUtf8(text.readAllStandardOutput()).contains(QStringLiteral("二层东段")));
    }
    CF_TEST_GUARD

    // A record chengfeng-cli adds while the dialog is up is counted, and one it
    // deletes is not.
    void countReadsAnotherWritersRecords()
    CF_TRY {
        TFrmVolumes d(*m_window);
        test::TestPrompter p;
        cli({QStringLiteral("add"), m_project, templateOf(QStringLiteral("素土、灰土地基检验批质量验收记录")), QStringLiteral("--at"),
             QStringLiteral("2"), QStringLiteral("三层")});
        cli({QStringLiteral("delete"), m_project, QStringLiteral("10")});
        d.BtnCountClick();
        QCOMPARE(describe(d.planTree()), QStringLiteral("地基与基础[一层,二层,三层] 主体结构[一层,二层]"));
    }
    CF_TEST_GUARD
};

QTEST_MAIN(TestVolumesWindow)
#include "tst_volumes_window.moc"
