// 资料检查 on a real project file of thirty records made by the office: five
// with blanks and one division changed after its statistics; each case changes
// that project a little and says exactly what the pass must list.
#include "Fixtures.h"
#include "OfficeFixture.h"
#include "TestGuard.h"

#include "data/ContentIndex.h"
#include "project/ProjectSession.h"
#include "records/RecordLint.h"

#include <QTemporaryDir>
#include <QTest>

using namespace cf;
using test::collapsedBookmark;
using test::para;

namespace {

// Builds one lot document with four switchable gaps: an empty record leaves the 检查记录 cell blank,
// an empty result the 检查结果 cell, resultMark false an empty ResultCell place, and dated false a 日期
// place that still holds the printed 年 月 日 but no digits. The first three are all expected as
// 栏目未填, the last as 日期未填. The phrase 钢筋品种 stands in each such document, and findsInTheRecords
// counts on it to find every lot.
QString lotBody(const QString &record, const QString &result, bool resultMark, bool dated)
{
    return test::table(QStringLiteral("T"),
                       {{QStringLiteral("序号"), QStringLiteral("验收项目"), QStringLiteral("检查记录"), QStringLiteral("检查结果")},
                        {QStringLiteral("1"), QStringLiteral("钢筋品种"), record, result}})
           + para(QString())
           + test::table(QStringLiteral("R"), {{QStringLiteral("检查结论"),
                                               resultMark ? test::bookmark(QStringLiteral("ResultCell"), QStringLiteral("合格"))
                                                          : collapsedBookmark(QStringLiteral("ResultCell"))}})
           + para(QStringLiteral("日期：")
                  + test::bookmark(QStringLiteral("日期"),
                                   dated ? QStringLiteral("2027年01月02日") : QStringLiteral("      年    月    日")));
}

// A generated record: its statistics rows from the TJTable place on.
QString tallyBody(const QList<QStringList> &rows, int lots = -1)
{
    // For the rows {{地基, 2}} the table becomes the heading, then the TJTable mark with 地基, 2 and
    // an empty remark, then a blank row. The empty remarks and the blank row are deliberate input:
    // no expected list names a statistics record as 栏目未填, so the pass must not report them.
    QList<QStringList> cells {{QStringLiteral("名称"), QStringLiteral("数量"), QStringLiteral("备注")}};
    for (int r = 0; r < rows.size(); ++r) {
        QStringList row = rows[r];
        // Callers give one or two cells a row, and the table needs three. Padding comes before
        // row[0] is touched, so even an empty row has a first cell to hold the mark.
        while (row.size() < 3)
            row << QString();
        // Only the first data row carries the place. With no rows at all the document would have
        // no TJTable mark.
        if (r == 0)
            row[0] = collapsedBookmark(QStringLiteral("TJTable")) + row[0];
        cells << row;
    }
    cells << QStringList {QString(), QString(), QString()};
    // A negative lots means no 检验批数 place. Only the lowest statistics records, those that list
    // lots by name, pass a count.
    return test::table(QStringLiteral("S"), cells)
           + (lots >= 0 ? para(test::bookmark(QStringLiteral("检验批数"), QString::number(lots))) : QString());
}

} // namespace

// initTestCase has the office make the lot and common documents once, keyed by kind in m_docs.
// Each case then calls build, which writes a fresh project file from them together with newly made
// statistics, and opens that file through a ProjectSession with openProject and loadProjectTree
// before linting or searching. Cases share the documents but no project, so one case's change
// cannot reach another.
class TestRecordLint : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // One counter numbers both the documents and the project files, so no path in m_dir is used
    // twice.
    int m_n = 0;
    // The keys must match the kinds used in build exactly: value() of an unknown kind is an empty
    // path, and add then inserts a bare node without a document instead of failing.
    QHash<QString, QString> m_docs; // kind -> file

    QString make(const QString &body)
    {
        return test::makeDocument(m_dir.filePath(QStringLiteral("d%1.doc").arg(++m_n)), body);
    }

    struct Project
    {
        QString path;
        qint64 nextId = 100;
    };

    // An empty file chooses a plain node, anything else a stored document. The project node, the
    // folders and the groups take the first way, the records the second.
    void add(ProjectFile &p, qint64 id, qint64 pid, const QString &sid, const QString &name, const QString &code,
             const QString &tid = {}, const QString &file = {})
    {
        NodeRow r;
        r.sid = sid;
        r.pid = QString::number(pid);
        r.name = name;
        r.code = code;
        r.tid = tid;
        if (file.isEmpty())
            p.insertNode(id, id, r);
        else
            p.insertDocument(id, id, r, file);
    }

    // The project of the case: groups 010101 (8 lots), 010102 (7), 020101 (6),
    // two common records, and the statistics of them all; 30 documents.
    QString build(const QString &change)
    {
        const QString path = m_dir.filePath(QStringLiteral("p%1.GZL").arg(++m_n));
        QList<test::InfoRow> info = test::standardInfo();
        info[0].value = QStringLiteral("某工程");
        if (change == QLatin1String("info left empty"))
            info[2].value.clear();
        test::makeProjectFile(path, info, QStringLiteral("Lib.GMB"));
        // p is local, so it is gone before the caller's session opens the returned path.
        ProjectFile p;
        p.open(path);
        add(p, 1, 0, QStringLiteral("-1"), QStringLiteral("某工程"), {});
        add(p, 2, 1, QStringLiteral("0"), QStringLiteral("检验批"), {});
        const QList<std::pair<QString, int>> groups {{QStringLiteral("010101"), 8}, {QStringLiteral("010102"), 7},
                                                     {QStringLiteral("020101"), 6}};
        // Ids run on from 10 through groups and lots alike: group 010101 is 10 with lots 11 to 18,
        // 010102 is 19 with 20 to 26, 020101 is 27 with 28 to 33, and the two common records are
        // 34 and 35. Later lines use 12 and 29 as fixed ids, and the statistics begin at 50, so a
        // change of the counts must keep all of these in step.
        qint64 id = 10;
        QHash<QString, QStringList> names;
        for (const auto &[code, count] : groups) {
            const qint64 group = id++;
            add(p, group, 2, QStringLiteral("1"), QStringLiteral("组") + code, code);
            for (int k = 0; k < count; ++k) {
                const QString name = QStringLiteral("%1-%2").arg(code).arg(k + 1);
                // Four lots get a gap, one for each switch of lotBody. k counts from 0 and the
                // names from 1, so k == 3 is 010101-4.
                QString kind = QStringLiteral("filled");
                if (code == QLatin1String("010101") && k == 0)
                    kind = QStringLiteral("no record");
                if (code == QLatin1String("010102") && k == 1)
                    kind = QStringLiteral("no result");
                if (code == QLatin1String("020101") && k == 2)
                    kind = QStringLiteral("no result mark");
                if (code == QLatin1String("010101") && k == 3)
                    kind = QStringLiteral("no date");
                add(p, id++, group, QStringLiteral("2"), name, code, {}, m_docs.value(kind));
                // Kept in order for the lowest statistics, whose rows are exactly these names.
                names[code] << name;
            }
        }
        add(p, id++, 1, QStringLiteral("2"), QStringLiteral("图纸会审记录"), {}, {}, m_docs.value(QStringLiteral("common")));
        add(p, id++, 1, QStringLiteral("2"), QStringLiteral("施工日志"), {}, {}, m_docs.value(QStringLiteral("common blank")));

        // The statistics, made after every lot.
        add(p, 50, 1, QStringLiteral("0"), QStringLiteral("分部(子分部)分项统计"), {}, QStringLiteral("-1"));
        // Each statistics record is made by the office anew for each build. The tid falls from -2
        // to -4 with the depth below node 50, and the rows of a record name what lies one step
        // below it.
        auto record = [&](qint64 rid, qint64 pid, const QString &tid, const QString &name, const QList<QStringList> &rows, int lots) {
            add(p, rid, pid, QStringLiteral("2"), name, {}, tid, make(tallyBody(rows, lots)));
        };
        // The figure 2 counts the rows of 地基 below, 甲 and 乙, not lots. That is why deleting a lot
        // leaves 地基与基础 up to date while 地基 and 甲 go stale.
        record(51, 50, QStringLiteral("-2"), QStringLiteral("地基与基础"), {{QStringLiteral("地基"), QStringLiteral("2")}}, -1);
        record(52, 51, QStringLiteral("-3"), QStringLiteral("地基"),
               {{QStringLiteral("甲"), QStringLiteral("8")}, {QStringLiteral("乙"), QStringLiteral("7")}}, -1);
        QList<QStringList> lots;
        for (const QString &n : names[QStringLiteral("010101")])
            lots << QStringList {n};
        record(53, 52, QStringLiteral("-4"), QStringLiteral("甲"), lots, 8);
        lots.clear();
        for (const QString &n : names[QStringLiteral("010102")])
            lots << QStringList {n};
        record(54, 52, QStringLiteral("-4"), QStringLiteral("乙"), lots, 7);
        record(55, 50, QStringLiteral("-2"), QStringLiteral("主体结构"), {{QStringLiteral("混凝土结构"), QStringLiteral("1")}}, -1);
        record(56, 55, QStringLiteral("-3"), QStringLiteral("混凝土结构"), {{QStringLiteral("丙"), QStringLiteral("6")}}, -1);
        lots.clear();
        for (const QString &n : names[QStringLiteral("020101")])
            lots << QStringList {n};
        record(57, 56, QStringLiteral("-4"), QStringLiteral("丙"), lots, 6);

        // After the statistics: one lot of 主体结构 stored again.
        const qint64 changed = 10 + 8 + 1 + 7 + 1 + 1 + 1; // the second lot of 020101
        // The hash is that of the content this lot was inserted with, so the lot must stay one of
        // the kind "filled". The store has to follow the statistics, because its later place in
        // the order is what makes 主体结构, 混凝土结构 and 丙 stale in the cases that keep the index.
        p.storeDocument(changed, m_docs.value(QStringLiteral("filled again")),
                        ProjectFile::contentHash(test::readFile(m_docs.value(QStringLiteral("filled")))));
        // The window's first writing use: what was stored so far is read into the index.
        content::update(p.connection());
        // Id 12 is 010101-2, a lot without gaps, so the list of blanks stays the same. 甲 still
        // names eight lots where seven remain.
        if (change == QLatin1String("lot deleted"))
            p.deleteRows({12});
        // The new group and its lot are in no statistics record. 甲 and 乙 stay valid because their
        // own groups did not change; the records that sum up groups do not.
        if (change == QLatin1String("group added")) {
            add(p, 60, 2, QStringLiteral("1"), QStringLiteral("组010103"), QStringLiteral("010103"));
            add(p, 61, 60, QStringLiteral("2"), QStringLiteral("010103-1"), QStringLiteral("010103"), {}, m_docs.value(QStringLiteral("filled")));
        }
        if (change == QLatin1String("made before the index")) {
            // An older file: what the writers indexed goes; the stores' order is unknown.
            p.connection().execute(QStringLiteral("DROP TABLE CFRecordText; DROP TABLE CFTextIndex;"));
        }
        return path;
    }

private slots:
    void initTestCase()
    CF_TRY {
        QVERIFY2(test::office(), qPrintable(test::officeFailure()));
        // The kinds differ from "filled" by one argument each, so a finding can be traced to a
        // single gap.
        m_docs[QStringLiteral("filled")] = make(lotBody(QStringLiteral("符合"), QStringLiteral("合格"), true, true));
        // The record text must differ from "filled" for the second store to be a change, and its
        // C30 is what makes 020101-2 a search hit.
        m_docs[QStringLiteral("filled again")] = make(lotBody(QStringLiteral("符合要求，C30"), QStringLiteral("合格"), true, true));
        m_docs[QStringLiteral("no record")] = make(lotBody(QString(), QStringLiteral("合格"), true, true));
        m_docs[QStringLiteral("no result")] = make(lotBody(QStringLiteral("符合"), QString(), true, true));
        m_docs[QStringLiteral("no result mark")] = make(lotBody(QStringLiteral("符合"), QStringLiteral("合格"), false, true));
        m_docs[QStringLiteral("no date")] = make(lotBody(QStringLiteral("符合"), QStringLiteral("合格"), true, false));
        m_docs[QStringLiteral("common")] = make(test::table(QStringLiteral("C"), {{QStringLiteral("图号"), QStringLiteral("监理单位验收结论")},
                                                                                {QStringLiteral("结施-01"), QStringLiteral("同意")}})
                                                     + para(QStringLiteral("一层东区柱混凝土 C30")));
        // One document serves two tests: the empty 监理单位验收结论 is a blank to list, and the lower-case
        // c30 and 一层西区 test the search, which must ignore case for C30 yet not take 西 for 东.
        m_docs[QStringLiteral("common blank")] = make(test::table(QStringLiteral("C"), {{QStringLiteral("图号"), QStringLiteral("监理单位验收结论")},
                                                                                      {QStringLiteral("结施-02"), QString()}})
                                                          + para(QStringLiteral("浇筑c30混凝土，一层西区")));
    }
    CF_TEST_GUARD

    void listsWhatIsMissing_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("autoDate");
        QTest::addColumn<bool>("applications");
        QTest::addColumn<QStringList>("expected"); // kind: record, in the list's order

        // In the order of the project tree, since the result is compared as a list and not as a
        // set.
        const QStringList blanks {QStringLiteral("栏目未填：010101-1"), QStringLiteral("日期未填：010101-4"),
                                  QStringLiteral("栏目未填：010102-2"), QStringLiteral("栏目未填：020101-3"),
                                  QStringLiteral("栏目未填：施工日志")};
        // The one lot stored again ages the chain above it, from 丙 up to 主体结构, but not the folder
        // 分部(子分部)分项统计.
        const QStringList stale {QStringLiteral("统计已过期：主体结构"), QStringLiteral("统计已过期：混凝土结构"),
                                 QStringLiteral("统计已过期：丙")};
        QTest::newRow("as made") << QString() << true << false << blanks + stale;
        QStringList noDates = blanks;
        // Index 1 is the 日期未填 entry of blanks; a new entry put before it would shift this.
        noDates.removeAt(1);
        QTest::newRow("dates not filled by the settings") << QString() << false << false << noDates + stale;
        QTest::newRow("a lot deleted")
            << QStringLiteral("lot deleted") << true << false
            << blanks + QStringList {QStringLiteral("统计已过期：地基"), QStringLiteral("统计已过期：甲")} + stale;
        QTest::newRow("a group added")
            << QStringLiteral("group added") << true << false
            << blanks
                   + QStringList {QStringLiteral("统计已过期：地基与基础"), QStringLiteral("统计已过期：地基"),
                                  QStringLiteral("统计已过期：分部(子分部)分项统计")}
                   + stale;
        QTest::newRow("the project information left empty")
            << QStringLiteral("info left empty") << true << false
            << QStringList {QStringLiteral("工程概况未填：工程概况")} + blanks + stale;
        // Without the stores' order, a change after the statistics cannot be told.
        QTest::newRow("made before the index") << QStringLiteral("made before the index") << true << false << blanks;
        // build has no branch for this change, so the project is the one "as made". The text only
        // tells the test to count applications; the empty expected list is not compared.
        QTest::newRow("lots without their applications")
            << QStringLiteral("applications") << false << true << QStringList();
    }
    void listsWhatIsMissing()
    CF_TRY {
        QFETCH(QString, change);
        QFETCH(bool, autoDate);
        QFETCH(bool, applications);
        QFETCH(QStringList, expected);
        const QString path = build(change);
        ProjectSession session;
        session.projectPath = path;
        session.openProject();
        session.loadProjectTree();
        bool complete = false;
        // complete starts as false and is set by the pass. It tells whether staleness could be
        // judged, which an empty list of stale records alone does not show.
        const auto findings = RecordLint::run(session, nullptr, {autoDate, applications}, &complete);
        QStringList got;
        int lotsWithout = 0;
        for (const LintFinding &f : findings) {
            // Counted apart, as one finding for each lot would bury the list that is compared by
            // text.
            if (f.kind == LintFinding::Kind::NoApplication) {
                ++lotsWithout;
                continue;
            }
            got << LintFinding::kindText(f.kind) + QStringLiteral("：") + f.record;
            QVERIFY(!f.what.isEmpty());
            // An empty project information entry belongs to no record, so only that kind may come
            // without a positive id.
            QVERIFY(f.kind == LintFinding::Kind::EmptyInfo || f.id > 0);
        }
        if (change == QLatin1String("applications")) {
            // 8 + 7 + 6.
            QCOMPARE(lotsWithout, 21); // every lot of the three groups
            return;
        }
        QCOMPARE(lotsWithout, 0);
        QCOMPARE(got, expected);
        // Without the index tables the blanks are still found, but the pass must own up that it
        // could not check everything.
        QCOMPARE(complete, change != QLatin1String("made before the index"));
    }
    CF_TEST_GUARD

    // The same thirty records searched: the three that say C30, the one that says 一层东区.
    void findsInTheRecords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("records");
        QTest::newRow("C30") << QStringLiteral("C30")
                             << QStringList {QStringLiteral("020101-2"), QStringLiteral("图纸会审记录"), QStringLiteral("施工日志")};
        QTest::newRow("part of a word") << QStringLiteral("一层东") << QStringList {QStringLiteral("图纸会审记录")};
        // An empty list stands for "the 21 lots", not for "nothing found"; see the branch in the
        // test.
        QTest::newRow("every lot") << QStringLiteral("钢筋品种") << QStringList();
    }
    void findsInTheRecords()
    CF_TRY {
        QFETCH(QString, text);
        QFETCH(QStringList, records);
        ProjectSession session;
        session.projectPath = build(QString());
        session.openProject();
        session.loadProjectTree();
        QStringList found;
        // The hit's id is looked up in the loaded tree and the result used at once, so
        // loadProjectTree must come before the search.
        for (const content::Hit &h : content::search(session.project().connection(), text))
            found << session.projectModel().tree().find(QString::number(h.id))->name;
        // A record may be hit more than once; its first hit keeps its place in the order.
        found.removeDuplicates();
        if (records.isEmpty())
            QCOMPARE(found.size(), 21); // every lot says it, no other record does
        else
            QCOMPARE(found, records);
    }
    CF_TEST_GUARD

    // The setting lives in the project file; a file without it does not use them.
    void applicationsSetting()
    CF_TRY {
        const QString path = m_dir.filePath(QStringLiteral("s.GZL"));
        test::makeProjectFile(path, test::standardInfo());
        ProjectFile p;
        p.open(path);
        QVERIFY(!RecordLint::usesApplications(p.connection()));
        // Writing true and then false shows that a later value replaces the earlier one and that
        // an explicit false reads like a missing setting.
        RecordLint::setUsesApplications(p.connection(), true);
        QVERIFY(RecordLint::usesApplications(p.connection()));
        RecordLint::setUsesApplications(p.connection(), false);
        QVERIFY(!RecordLint::usesApplications(p.connection()));
    }
    CF_TEST_GUARD

    void exports()
    {
        // The commas and quotes in the sample are there to force CSV quoting: 记录,甲 must be put in
        // quotes, \"2\" must have its quotes doubled, and the plain 检验批 must stay bare.
        const std::vector<LintFinding> findings {
            {LintFinding::Kind::BlankCell, 7, QStringLiteral("记录,甲"), QStringLiteral("检验批"), QStringLiteral("“检查记录”有 \"2\" 行未填")}};
        const QByteArray csv = RecordLint::csv(findings);
        // The UTF-8 byte order mark lets spreadsheet programs recognise the encoding. It is three
        // bytes long, hence mid(3) below.
        QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
        QCOMPARE(QString::fromUtf8(csv.mid(3)).split(QStringLiteral("\r\n")).value(1),
                 QStringLiteral("1,栏目未填,7,\"记录,甲\",检验批,\"“检查记录”有 \"\"2\"\" 行未填\""));
        QVERIFY(RecordLint::pdf(findings, QStringLiteral("某工程")).startsWith("%PDF"));
    }
};

QTEST_MAIN(TestRecordLint)
#include "tst_recordlint.moc"
