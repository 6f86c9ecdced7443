// How records are gathered into volumes and moved between neighbouring parts:
// no office, no file, only the plan.
#include "TestGuard.h"

#include "records/ArchiveVolumes.h"

#include <QtTest>

using namespace cf;

namespace {

// "地基:3 地基:5 主体:2": records in display order, division and pages; the folder is the division's first letter.
std::vector<VolumeEntry> entries(const QString &layout)
{
    std::vector<VolumeEntry> list;
    qint64 id = 1;
    for (const QString &item : layout.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        VolumeEntry e;
        // IDs run from 1 across the whole layout, not per division, so in "地基:2 主体:3 地基:1" the
        // second 地基 record is 3, which is how the expected strings name it.
        e.id = id++;
        e.division = item.section(QLatin1Char(':'), 0, 0);
        // 地基 and 地面 both give the folder 地, so one folder can span two divisions and the folder
        // rule can be told from the division rule.
        e.folder = e.division.left(1);
        e.pages = item.section(QLatin1Char(':'), 1, 1).toInt();
        list.push_back(e);
    }
    return list;
}

// "地基 第1册[1,2] 地基 第2册[3]": each volume's label and its records' IDs.
QString describe(const std::vector<Volume> &volumes)
{
    QStringList parts;
    for (const Volume &v : volumes) {
        QStringList ids;
        for (const VolumeEntry &e : v.entries)
            ids << QString::number(e.id);
        // The label comes from the volume itself, so a comparison checks the part numbering as
        // well as which records went where.
        parts << QStringLiteral("%1[%2]").arg(v.label(), ids.join(QLatin1Char(',')));
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace

// Each test runs once per row of its _data partner and compares the plan in describe()'s notation;
// a change to that notation or to the labels touches the rows of both.
class TestVolumePlan : public QObject
{
    Q_OBJECT

private slots:
    void plan_data()
    {
        QTest::addColumn<QString>("records");
        QTest::addColumn<int>("rule"); // VolumeRule
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("volumes");
        const int division = int(VolumeRule::Division), folder = int(VolumeRule::Folder), one = int(VolumeRule::One);
        // Record 3 joins record 1 although 主体 lies between them, and the volumes stand in the
        // order their divisions first appear.
        QTest::newRow("a volume per division") << "地基:2 主体:3 地基:1" << division << 180 << "地基[1,3] 主体[2]";
        QTest::newRow("exactly at the limit") << "地基:10 地基:10" << division << 20 << "地基[1,2]";
        QTest::newRow("one page over") << "地基:10 地基:11" << division << 20 << "地基 第1册[1] 地基 第2册[2]";
        // 8 + 8 = 16 fits in 20 but a third 8 makes 24, so record 3 opens 第2册; 主体 has a single
        // part and so carries no number.
        QTest::newRow("split at records, in order")
            << "地基:8 地基:8 地基:8 主体:1" << division << 20 << "地基 第1册[1,2] 地基 第2册[3] 主体[4]";
        // Record 3 would fit beside record 1 (2 + 2 pages), but that would break the display
        // order.
        QTest::newRow("a record over the limit alone")
            << "地基:2 地基:30 地基:2" << division << 20 << "地基 第1册[1] 地基 第2册[2] 地基 第3册[3]";
        QTest::newRow("per folder") << "地基:1 地面:1 主体:1" << folder << 180 << "地[1,2] 主[3]";
        QTest::newRow("one volume") << "地基:1 主体:1" << one << 180 << "全部资料[1,2]";
        QTest::newRow("one volume in parts") << "地基:5 主体:5" << one << 5 << "第1册[1] 第2册[2]";
    }
    void plan()
    CF_TRY {
        QFETCH(QString, records);
        QFETCH(int, rule);
        QFETCH(int, limit);
        QFETCH(QString, volumes);
        QCOMPARE(describe(planVolumes(entries(records), VolumeRule(rule), limit)), volumes);
    }
    CF_TEST_GUARD

    // Only a record at a part's edge moves, and only within its series; the parts are numbered again.
    void move_data()
    {
        QTest::addColumn<QString>("records");
        QTest::addColumn<int>("volume");
        QTest::addColumn<bool>("toNext");
        QTest::addColumn<bool>("moved");
        QTest::addColumn<QString>("volumes");
        const QString split = QStringLiteral("地基:8 地基:8 地基:8 主体:1");
        // The volume is an index from 0 into the plan: 0 is 地基[1,2], 1 is 地基[3], 2 is 主体[4].
        QTest::newRow("last to the next part") << split << 0 << true << true << "地基 第1册[1] 地基 第2册[2,3] 主体[4]";
        // The joined part has 24 pages, over the 20 it was planned with: a move by hand is not
        // held to the limit. The emptied part disappears.
        QTest::newRow("first to the previous part") << split << 1 << false << true << "地基[1,2,3] 主体[4]";
        QTest::newRow("past the last part: a new one")
            << "地基:1 地基:1" << 0 << true << true << "地基 第1册[1] 地基 第2册[2]";
        QTest::newRow("not into another division") << split << 2 << false << false << "地基 第1册[1,2] 地基 第2册[3] 主体[4]";
        QTest::newRow("not before the first") << split << 0 << false << false << "地基 第1册[1,2] 地基 第2册[3] 主体[4]";
        // Moving it on would only leave an empty volume behind.
        QTest::newRow("a lone record stays") << split << 2 << true << false << "地基 第1册[1,2] 地基 第2册[3] 主体[4]";
    }
    void move()
    CF_TRY {
        QFETCH(QString, records);
        QFETCH(int, volume);
        QFETCH(bool, toNext);
        QFETCH(bool, moved);
        QFETCH(QString, volumes);
        std::vector<Volume> plan = planVolumes(entries(records), VolumeRule::Division, 20);
        QCOMPARE(moveEntry(plan, volume, toNext), moved);
        // Compared after a refused move too, which must leave the plan as it was.
        QCOMPARE(describe(plan), volumes);
    }
    CF_TEST_GUARD
};

QTEST_GUILESS_MAIN(TestVolumePlan)
#include "tst_volumeplan.moc"
