// 工程概况 on real project files: what "确定(&O)" stores and what it leaves,
// "导入" from another project file and from files that are not one, and a
// save that fails.
#include "Fixtures.h"
#include "TestGuard.h"
#include "RecordingPrompter.h"
#include "base/Prompter.h"

#include "project/ProjectSession.h"
#include "records/GcInfo.h"
#include "records/TFrmGcInfo.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace cf;

namespace {
QList<test::InfoRow> fields(const QString &name, const QString &supervisor, int supervisorFlag)
{
    return {{QStringLiteral("工程名称"), name, -1, QStringLiteral("GCName")},
            {QStringLiteral("监理单位"), supervisor, supervisorFlag, QStringLiteral("JLDW")},
            {QStringLiteral("施工单位"), QString(), 0, QStringLiteral("SGDW")},
            {QStringLiteral("内部备注"), QStringLiteral("隐藏"), -1, QStringLiteral("Hidden"), 0}};
}
} // namespace

class TestGcInfo : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_count = 0;
    test::RecordingPrompter m_prompter;

    QString project(const QList<test::InfoRow> &info)
    {
        const QString path = m_dir.filePath(QStringLiteral("p%1.GZL").arg(++m_count));
        test::makeProjectFile(path, info, QStringLiteral("lib.GMB"));
        return path;
    }

    // Name -> "value|flag" as stored.
    static QHash<QString, QString> stored(const QString &path)
    {
        ProjectFile pf;
        pf.open(path);
        QHash<QString, QString> out;
        for (const InfoField &f : pf.shownInfo())
            out.insert(f.name, f.value + QLatin1Char('|') + f.refFlag);
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        setPrompter(&m_prompter);
    }
    void cleanupTestCase() { setPrompter(nullptr); }
    void init() { m_prompter.messages.clear(); }

    // The dialog shows the shown fields; an emptied value is stored as empty
    // with its flag, and so is a flag ticked on an empty value; the lists are
    // rebuilt with the new values.
    void confirmStoresWhatIsShown()
    CF_TRY {
        const QString path = project(fields(QStringLiteral("样板楼"), QStringLiteral("甲监理"), 0));
        ProjectSession session;
        session.project().open(path);
        session.buildInfoLists();
        TFrmGcInfo dialog(session);
        QTreeWidget *tree = dialog.tree();
        QCOMPARE(tree->topLevelItemCount(), 3);
        QVERIFY(tree->isColumnHidden(TFrmGcInfo::ColId));
        QCOMPARE(tree->topLevelItem(0)->checkState(TFrmGcInfo::ColRef), Qt::Checked);
        tree->topLevelItem(0)->setText(TFrmGcInfo::ColValue, QString());                // emptied
        tree->topLevelItem(1)->setText(TFrmGcInfo::ColValue, QStringLiteral("乙监理"));
        tree->topLevelItem(1)->setCheckState(TFrmGcInfo::ColRef, Qt::Checked);
        tree->topLevelItem(2)->setCheckState(TFrmGcInfo::ColRef, Qt::Checked);          // empty value
        dialog.storeInfo();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        const QHash<QString, QString> s = stored(path);
        QCOMPARE(s.value(QStringLiteral("工程名称")), QStringLiteral("|-1"));
        QCOMPARE(s.value(QStringLiteral("监理单位")), QStringLiteral("乙监理|-1"));
        QCOMPARE(s.value(QStringLiteral("施工单位")), QStringLiteral("|-1"));
        QCOMPARE(session.flaggedInfoBookmarks, QStringList({QStringLiteral("GCName="), QStringLiteral("JLDW=乙监理"),
                                                            QStringLiteral("SGDW=")}));
    }
    CF_TEST_GUARD

    // "导入": names the other file has take its value (the first row of a
    // name), flags and missing names stay; "取消(&C)" stores nothing.
    void importThenCancel()
    CF_TRY {
        QList<test::InfoRow> other = fields(QStringLiteral("别的楼"), QStringLiteral("丙监理"), -1);
        other.removeAt(2); // no 施工单位
        other << test::InfoRow {QStringLiteral("监理单位"), QStringLiteral("第二行"), 0, QStringLiteral("JLDW")};
        const QString from = project(other);
        const QString path = project(fields(QStringLiteral("样板楼"), QStringLiteral("甲监理"), 0));
        ProjectSession session;
        session.project().open(path);
        TFrmGcInfo dialog(session);
        QTreeWidget *tree = dialog.tree();
        tree->topLevelItem(2)->setText(TFrmGcInfo::ColValue, QStringLiteral("手填"));
        m_prompter.files << from;
        dialog.loadInfoFile();
        QCOMPARE(m_prompter.messages, QStringList {QStringLiteral("提示|导入工程概况成功！")});
        QCOMPARE(tree->topLevelItem(0)->text(TFrmGcInfo::ColValue), QStringLiteral("别的楼"));
        QCOMPARE(tree->topLevelItem(1)->text(TFrmGcInfo::ColValue), QStringLiteral("丙监理"));
        QCOMPARE(tree->topLevelItem(1)->checkState(TFrmGcInfo::ColRef), Qt::Unchecked);
        QCOMPARE(tree->topLevelItem(2)->text(TFrmGcInfo::ColValue), QStringLiteral("手填"));

        const QHash<QString, QString> before = stored(path);
        dialog.cancelButton()->click();
        QCOMPARE(stored(path), before);
        QCOMPARE(before.value(QStringLiteral("监理单位")), QStringLiteral("甲监理|0"));
    }
    CF_TEST_GUARD

    // An empty value in the other file is one it never filled: "导入" keeps ours,
    // so a following "确定(&O)" cannot empty what this project holds.
    void importKeepsWhatTheOtherLeftEmpty()
    CF_TRY {
        const QString from = project(fields(QString(), QString(), 0));
        const QString path = project(fields(QStringLiteral("样板楼"), QStringLiteral("甲监理"), 0));
        ProjectSession session;
        session.project().open(path);
        GcInfo info(session);
        info.load();
        info.loadFrom(from);
        QCOMPARE(info.items[0].value, QStringLiteral("样板楼"));
        QCOMPARE(info.items[1].value, QStringLiteral("甲监理"));
        info.save();
        QCOMPARE(stored(path).value(QStringLiteral("监理单位")), QStringLiteral("甲监理|0"));
    }
    CF_TEST_GUARD

    // A file that is no project file, or one with another password, is refused
    // with a message and the dialog keeps what it showed.
    void importRefused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("text file") << QByteArray("not a database\n");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("other password") << QByteArray("other");
    }
    void importRefused()
    CF_TRY {
        QFETCH(QByteArray, content);
        const QString bad = m_dir.filePath(QStringLiteral("bad%1.GZL").arg(++m_count));
        if (content == "other") {
            Connection::createEmpty(bad, QByteArray("another password"));
        } else {
            QFile f(bad);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        const QString path = project(fields(QStringLiteral("样板楼"), QStringLiteral("甲监理"), 0));
        ProjectSession session;
        session.project().open(path);
        GcInfo info(session);
        info.load();
        info.items[1].value = QStringLiteral("正在改");
        bool refused = false;
        try {
            info.loadFrom(bad);
        } catch (const Error &e) {
            refused = e.message().contains(bad);
        }
        QVERIFY(refused);
        QCOMPARE(info.items[0].value, QStringLiteral("样板楼"));
        QCOMPARE(info.items[1].value, QStringLiteral("正在改"));
    }
    CF_TEST_GUARD

    // Another writer changed the file after the dialog read it: a field the
    // dialog left alone keeps the other's value; a field both changed is
    // refused, and nothing of that save is written.
    void saveWritesOnlyOverWhatItRead()
    CF_TRY {
        const QString path = project(fields(QStringLiteral("样板楼"), QStringLiteral("甲监理"), 0));
        ProjectSession session;
        session.project().open(path);
        GcInfo info(session);
        info.load();
        ProjectFile other;
        other.open(path);
        other.setInfo(1, QStringLiteral("别处改的名"), QStringLiteral("-1"));
        info.items[1].value = QStringLiteral("乙监理");
        info.save();
        QHash<QString, QString> s = stored(path);
        QCOMPARE(s.value(QStringLiteral("工程名称")), QStringLiteral("别处改的名|-1"));
        QCOMPARE(s.value(QStringLiteral("监理单位")), QStringLiteral("乙监理|0"));

        other.setInfo(2, QStringLiteral("丙监理"), QStringLiteral("0"));
        info.items[1].value = QStringLiteral("丁监理");
        info.items[2].value = QStringLiteral("某建设");
        bool refused = false;
        try {
            info.save();
        } catch (const Error &e) {
            refused = e.message().contains(QStringLiteral("监理单位"));
        }
        QVERIFY(refused);
        s = stored(path);
        QCOMPARE(s.value(QStringLiteral("监理单位")), QStringLiteral("丙监理|0"));
        QCOMPARE(s.value(QStringLiteral("施工单位")), QStringLiteral("|0"));
    }
    CF_TEST_GUARD

    // A save that cannot write leaves every stored value as it was.
    void failedSaveRollsBack()
    CF_TRY {
        const QString path = project(fields(QStringLiteral("样板楼"), QStringLiteral("甲监理"), 0));
        ProjectSession session;
        session.project().open(path);
        GcInfo info(session);
        info.load();
        info.items[0].value = QStringLiteral("新名");
        info.items[1].value = QStringLiteral("新监理");
        // The second update fails: a trigger refuses it.
        session.project().connection().execute(QStringLiteral(
            "CREATE TRIGGER refuse BEFORE UPDATE ON GCInfo WHEN NEW.Name='监理单位' BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
        bool failed = false;
        try {
            info.save();
        } catch (const Error &) {
            failed = true;
        }
        QVERIFY(failed);
        const QHash<QString, QString> s = stored(path);
        QCOMPARE(s.value(QStringLiteral("工程名称")), QStringLiteral("样板楼|-1"));
        QCOMPARE(s.value(QStringLiteral("监理单位")), QStringLiteral("甲监理|0"));
        // The connection is usable again (no transaction left open).
        session.project().connection().execute(QStringLiteral("DROP TRIGGER refuse"));
        info.save();
        QCOMPARE(stored(path).value(QStringLiteral("监理单位")), QStringLiteral("新监理|0"));
    }
    CF_TEST_GUARD
};

QTEST_MAIN(TestGcInfo)
#include "tst_gcinfo.moc"
