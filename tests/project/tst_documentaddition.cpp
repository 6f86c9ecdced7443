// Making documents from templates and as copies, on a real project file and
// library with a text host: where the documents go, the rows written, what
// each document carries, and that a failed addition leaves file and tree as
// they were.
#include "TestGuard.h"
#include "TextHost.h"
#include "SampleProject.h"
#include "RecordingPrompter.h"
#include "base/Prompter.h"

#include "data/Inflate.h"
#include "project/DocumentAddition.h"
#include "project/DocumentCycle.h"
#include "project/ProjectSession.h"

#include <QTemporaryDir>
#include <QTest>

using namespace cf;
using test::TextHost;

namespace {

// Code cells are "<ddd>" in the text: the table's row 3, columns 3, 5 and 7.
class CodeHost : public TextHost
{
public:
    int saveCount = 0;
    int failAtSave = -1; // the n-th save (1-based) throws

    int SelectionTablesCount() override { return text.contains(QLatin1String("{CodeCell0")) ? 1 : 0; }
    void SetTableCellText(int, int row, int column, const QString &value) override
    {
        const qsizetype at = text.indexOf(QLatin1Char('<'));
        if (row != 3 || at < 0 || value.size() != 1)
            return;
        text[at + 1 + (column - 3) / 2] = value[0];
        modified = true;
    }
    void SaveDocument() override
    {
        if (++saveCount == failAtSave)
            throw Error(QStringLiteral("磁盘已满"));
        TextHost::SaveDocument();
    }
};

class RecordingAdditionView : public ProjectView
{
public:
    QStringList expanded;
    QString focused;
    QStringList opened;
    TreeNode *lastFocus = nullptr;
    std::function<void(TreeNode *)> open;

    void focusNode(TreeNode *n) override
    {
        lastFocus = n;
        focused = n ? n->id : QString();
    }
    void expandNode(TreeNode *n) override { expanded << n->id; }
    void openFocused(TreeNode *n) override
    {
        opened << (n ? n->id : QStringLiteral("-"));
        if (open)
            open(n);
    }
};

const QString TemplateText = QStringLiteral("表 {CheckPosition} {SubEntry} {GCName} {SGDW} {CodeCell0} <000>");

struct Row
{
    QString nodeIndex, sid, pid, tid, mbid, name, code;
    bool hasDocument = false;
    QString text;
};

} // namespace

class TestDocumentAddition : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_project;
    ProjectFile m_reader;
    std::unique_ptr<ProjectSession> m_session;
    std::unique_ptr<CodeHost> m_host;
    RecordingAdditionView m_view;
    std::unique_ptr<DocumentCycle> m_cycle;
    std::unique_ptr<DocumentAddition> m_addition;
    test::RecordingPrompter m_prompter;

    TreeNode *gc(const QString &id) { return m_session->projectModel().tree().find(id); }
    TreeNode *mb(const QString &id) { return m_session->templateModel().tree().find(id); }

    // Project:  1 工程 ─ 2 地基 (folder, empty TID) ─ 5 散件
    //                  ├ 3 统计 (folder, TID -1) ─ 4 统计表
    //                  └ 8 主体 (folder, TID F1) ─ 9 零件
    //                                           └ 6 其他组 (group) ─ 7 组内表
    // Library: 1 土建 ─ 2 检验批表 (JYP, 010101), 3 无代码 (code blank), 4 损坏, 5 未知代码 (999999)
    void makeFiles()
    {
        const QString app = m_dir->filePath(QStringLiteral("app"));
        QDir().mkpath(app + QStringLiteral("/模板库"));
        QDir().mkpath(m_dir->filePath(QStringLiteral("work")));
        AppFolder::setPath(app);
        WorkDir::setPath(m_dir->filePath(QStringLiteral("work")) + QLatin1Char('/'));
        const QByteArray stream = deflateBytes(TemplateText.toUtf8());
        test::makeLibrary(app + QStringLiteral("/模板库/lib.GMB"),
                          {{1, 0, QStringLiteral("土建"), 0, QString(), QString(), {}},
                           {2, 1, QStringLiteral("检验批表"), 1, QStringLiteral("JYP"), QStringLiteral("010101"), stream},
                           {3, 1, QStringLiteral("无代码"), 1, QStringLiteral("TY"), QStringLiteral("  "), stream},
                           {4, 1, QStringLiteral("损坏"), 1, QStringLiteral("TY"), QString(), QByteArray("not zlib")},
                           {5, 1, QStringLiteral("未知代码"), 1, QStringLiteral("JYP"), QStringLiteral("999999"), stream}},
                          {{QStringLiteral("F_FX"), QStringLiteral("010101"), QStringLiteral("土方开挖")}});
        m_project = m_dir->filePath(QStringLiteral("工程.GZL"));
        QList<test::InfoRow> info = test::standardInfo();
        info[0].value = QStringLiteral("样板楼");
        info << test::InfoRow {QStringLiteral("验收部位"), QStringLiteral("存值"), 0, QStringLiteral("CheckPosition")};
        test::makeProjectFile(m_project, info, QStringLiteral("lib.GMB"));
        ProjectFile file;
        file.open(m_project);
        const QString scratch = m_dir->filePath(QStringLiteral("scratch"));
        auto node = [&](int id, int pid, const QString &sid, const QString &tid, const QString &name) {
            NodeRow r;
            r.pid = QString::number(pid);
            r.sid = sid;
            r.tid = tid;
            r.name = name;
            if (sid == QLatin1String("2")) {
                test::Sample::writeFile(scratch, (QStringLiteral("文档 ") + name + QStringLiteral(" {CheckPosition}")).toUtf8());
                file.insertDocument(id, 0, r, scratch);
            } else {
                file.insertNode(id, 0, r);
            }
        };
        node(1, 0, QStringLiteral("-1"), QString(), QStringLiteral("工程"));
        node(2, 1, QStringLiteral("0"), QString(), QStringLiteral("地基"));
        node(3, 1, QStringLiteral("0"), QStringLiteral("-1"), QStringLiteral("统计"));
        node(4, 3, QStringLiteral("2"), QStringLiteral("-4"), QStringLiteral("统计表"));
        node(5, 2, QStringLiteral("2"), QString(), QStringLiteral("散件"));
        node(6, 8, QStringLiteral("1"), QStringLiteral("JYP"), QStringLiteral("其他组"));
        node(7, 6, QStringLiteral("2"), QStringLiteral("JYP"), QStringLiteral("组内表"));
        node(8, 1, QStringLiteral("0"), QStringLiteral("F1"), QStringLiteral("主体"));
        node(9, 8, QStringLiteral("2"), QString(), QStringLiteral("零件"));
    }

    void openSession()
    {
        m_session = std::make_unique<ProjectSession>();
        m_session->projectPath = m_project;
        QCOMPARE(m_session->openProject(), ProjectSession::OpenResult::Opened);
        m_session->loadProjectTree();
        QVERIFY(m_session->openLibrary());
        m_session->loadTemplateTree();
        m_cycle = std::make_unique<DocumentCycle>(*m_session, m_host.get(), m_view);
        m_addition = std::make_unique<DocumentAddition>(*m_session, *m_cycle, m_view);
        m_view.open = [this](TreeNode *n) { m_cycle->openProjectNode(n); };
    }

    // Read through a connection of its own: what is on disk.
    ProjectFile &reader()
    {
        if (!m_reader.isOpen())
            m_reader.open(m_project);
        return m_reader;
    }
    Row row(const QString &id)
    {
        Query q(reader().connection());
        q.setSql(QStringLiteral("Select NodeIndex, SID, PID, TID, MBID, Name, Code, GridFile from ZLTable Where ID=:i"));
        q.setInt(QStringLiteral("i"), id.toLongLong());
        q.open();
        if (q.eof())
            return {};
        return {q.textAt(0), q.textAt(1), q.textAt(2), q.textAt(3), q.textAt(4), q.textAt(5), q.textAt(6),
                !q.isNull(QStringLiteral("GridFile")), QString::fromUtf8(q.fieldBlob(QStringLiteral("GridFile")))};
    }
    qint64 rowCount() { return reader().rowCount(); }
    // Every stored NodeIndex equals the node's place in display order.
    void verifyNodeIndexes()
    {
        const NodeTree &tree = m_session->projectModel().tree();
        for (TreeNode *n : tree.nodeOrder()) {
            if (n->id.toInt() <= 9)
                continue;
            QCOMPARE(row(n->id).nodeIndex.toLongLong(), tree.nodeIndex(n));
        }
    }
    QStringList ids(const std::vector<TreeNode *> &nodes)
    {
        QStringList out;
        for (TreeNode *n : nodes)
            out << n->id;
        return out;
    }

private slots:
    void init()
    CF_TRY {
        m_dir = std::make_unique<QTemporaryDir>();
        makeFiles();
        m_host = std::make_unique<CodeHost>();
        m_view = RecordingAdditionView();
        m_prompter = test::RecordingPrompter();
        setPrompter(&m_prompter);
        openSession();
    }
    CF_TEST_GUARD
    void cleanup()
    CF_TRY {
        setPrompter(nullptr);
        m_reader.close();
        m_addition.reset();
        m_cycle.reset();
        m_session.reset();
        m_host.reset();
        m_dir.reset();
    }
    CF_TEST_GUARD

    // Where a new group goes, for every kind of focused node.
    void newGroupParent_data()
    {
        QTest::addColumn<QString>("focused");
        QTest::addColumn<QString>("parent");
        QTest::newRow("nothing focused") << "" << "1";
        QTest::newRow("root") << "1" << "1";
        QTest::newRow("plain folder") << "2" << "2";
        QTest::newRow("statistics folder") << "3" << "1";
        QTest::newRow("document in statistics folder") << "4" << "1";
        QTest::newRow("document in folder with empty TID") << "5" << "1";
        QTest::newRow("document in folder with TID") << "9" << "8";
        QTest::newRow("group") << "6" << "8";
        QTest::newRow("document of a group") << "7" << "8";
    }
    void newGroupParent()
    CF_TRY {
        QFETCH(QString, focused);
        QFETCH(QString, parent);
        const auto result = m_addition->AddTemplateDocuments(mb(QStringLiteral("2")), focused.isEmpty() ? nullptr : gc(focused),
                                                             {QStringLiteral("一"), QStringLiteral("二")});
        QVERIFY(result.newGroup);
        QCOMPARE(result.group->parent->id, parent);
        QCOMPARE(result.group->parent->children.back(), result.group);
        QCOMPARE(result.documents.size(), size_t(2));
        QCOMPARE(row(result.group->id).pid, parent);
    }
    CF_TEST_GUARD

    // A new group: its row, its documents' rows and cells, what each document
    // carries; blank names make nothing and use up no ordinal.
    void newGroupRowsAndDocuments()
    CF_TRY {
        const auto result = m_addition->AddTemplateDocuments(
            mb(QStringLiteral("2")), gc(QStringLiteral("2")),
            {QStringLiteral("一层"), QStringLiteral("  "), QString(), QStringLiteral("\t二层 ")});
        TreeNode *g = result.group;
        QCOMPARE(g->id, QStringLiteral("10"));
        const Row group = row(g->id);
        QCOMPARE(group.sid, QStringLiteral("1"));
        QCOMPARE(group.pid, QStringLiteral("2"));
        QCOMPARE(group.tid, QStringLiteral("JYP"));
        QCOMPARE(group.mbid, QStringLiteral("2"));
        QCOMPARE(group.name, QStringLiteral("检验批表"));
        QCOMPARE(group.code, QStringLiteral("010101"));
        QVERIFY(!group.hasDocument);
        QCOMPARE(ids(result.documents), QStringList({QStringLiteral("11"), QStringLiteral("12")}));

        const Row first = row(QStringLiteral("11"));
        QCOMPARE(first.sid, QStringLiteral("2"));
        QCOMPARE(first.pid, QStringLiteral("10"));
        QCOMPARE(first.tid, QStringLiteral("JYP"));
        QCOMPARE(first.mbid, QStringLiteral("2"));
        QCOMPARE(first.code, QStringLiteral("010101"));
        QCOMPARE(first.name, QStringLiteral("一层"));
        QCOMPARE(first.text, QStringLiteral("表 {CheckPosition:一层} {SubEntry:土方开挖} {GCName:样板楼} {SGDW:某建设集团} {CodeCell0} <001>"));
        const Row second = row(QStringLiteral("12"));
        QCOMPARE(second.name, QStringLiteral("\t二层 ")); // stored untrimmed
        QVERIFY2(second.text.contains(QStringLiteral("{CheckPosition:\t二层 }")), qPrintable(second.text));
        QVERIFY(second.text.endsWith(QStringLiteral("<002>")));

        // Cells: a document's MBID cell is its group's ID while the window is open.
        TreeNode *d = gc(QStringLiteral("11"));
        QCOMPARE(d->mbid, QStringLiteral("10"));
        QCOMPARE(d->tid, QStringLiteral("JYP"));
        QCOMPARE(d->code, QStringLiteral("010101"));
        verifyNodeIndexes();
        // The last document is opened; the folder was expanded.
        QCOMPARE(m_view.opened.last(), QStringLiteral("12"));
        QCOMPARE(m_session->currentDocId, 12);
        QVERIFY(m_view.expanded.contains(QStringLiteral("2")));
        QVERIFY(m_view.expanded.contains(QStringLiteral("10")));
        QCOMPARE(m_session->lastId, 12);
    }
    CF_TEST_GUARD

    // A second addition goes into the group, numbering on after the documents
    // there, with the rows of the existing-group path. It starts from the
    // template, not from what the first addition or the user left.
    void existingGroup()
    CF_TRY {
        m_addition->AddTemplateDocuments(mb(QStringLiteral("2")), gc(QStringLiteral("1")),
                                         {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")});
        m_host->type(QStringLiteral(" 用户的字"));
        const qint64 rowsBefore = rowCount();
        const auto result = m_addition->AddTemplateDocuments(mb(QStringLiteral("2")), gc(QStringLiteral("5")),
                                                             {QStringLiteral("四"), QString(), QStringLiteral("六")});
        QVERIFY(!result.newGroup);
        QCOMPARE(result.group->id, QStringLiteral("10"));
        QCOMPARE(rowCount(), rowsBefore + 3);
        // The user's typing went into its own document, nowhere else.
        QVERIFY(row(QStringLiteral("13")).text.contains(QStringLiteral("用户的字")));
        const QStringList expected {QStringLiteral("四"), QString(), QStringLiteral("六")};
        for (int i = 0; i < 3; ++i) {
            const Row d = row(QString::number(14 + i));
            QCOMPARE(d.sid, QStringLiteral("2"));
            QCOMPARE(d.pid, QStringLiteral("10"));
            QCOMPARE(d.tid, QString());
            QCOMPARE(d.mbid, QString());
            QCOMPARE(d.code, QStringLiteral("010101"));
            QCOMPARE(d.name, expected[i]);
            QCOMPARE(d.text, QStringLiteral("表 {CheckPosition:%1} {SubEntry:土方开挖} {GCName:样板楼} {SGDW:某建设集团} {CodeCell0} <00%2>")
                                 .arg(expected[i]).arg(4 + i));
        }
        verifyNodeIndexes();
        QCOMPARE(m_view.opened.last(), QStringLiteral("16"));
        // The information list keeps its stored CheckPosition value.
        QCOMPARE(ProjectSession::infoValue(m_session->infoBookmarks, QStringLiteral("CheckPosition")), QStringLiteral("存值"));
    }
    CF_TEST_GUARD

    // Empty lists: a new group is still made and opened; an existing group gets nothing.
    void emptyNames()
    CF_TRY {
        auto result = m_addition->AddTemplateDocuments(mb(QStringLiteral("2")), gc(QStringLiteral("9")), {});
        QVERIFY(result.newGroup);
        QVERIFY(result.documents.empty());
        QVERIFY(!row(result.group->id).sid.isEmpty());
        QCOMPARE(m_view.opened.last(), result.group->id);
        const qint64 rows = rowCount();
        m_view.opened.clear();
        result = m_addition->AddTemplateDocuments(mb(QStringLiteral("2")), gc(QStringLiteral("9")), {});
        QVERIFY(!result.newGroup);
        QCOMPARE(rowCount(), rows);
        QCOMPARE(m_view.opened, QStringList {QStringLiteral("9")});
    }
    CF_TEST_GUARD

    // The group lookup: the later of two matches takes the documents and both
    // are expanded; a renamed group no longer matches.
    void groupLookup()
    CF_TRY {
        const auto a = m_addition->AddTemplateDocuments(mb(QStringLiteral("2")), gc(QStringLiteral("2")), {});
        // A second group of the same template, made by hand elsewhere.
        TreeNode cells;
        cells.id = QStringLiteral("50");
        cells.pid = QStringLiteral("8");
        cells.sid = QStringLiteral("1");
        cells.mbid = QStringLiteral("2");
        cells.name = QStringLiteral("检验批表");
        TreeNode *b = m_session->projectModel().appendNode(gc(QStringLiteral("8")), cells);
        m_session->lastId = 50;
        m_view.expanded.clear();
        auto result = m_addition->AddTemplateDocuments(mb(QStringLiteral("2")), nullptr, {QStringLiteral("x")});
        QCOMPARE(result.group, b);
        QVERIFY(m_view.expanded.contains(a.group->id));
        QVERIFY(m_view.expanded.contains(QStringLiteral("50")));
        QVERIFY(m_view.expanded.contains(QStringLiteral("2"))); // folders above both
        QVERIFY(m_view.expanded.contains(QStringLiteral("8")));

        m_session->projectModel().renameNode(b, QStringLiteral("改过名"));
        m_session->projectModel().renameNode(a.group, QStringLiteral("也改了"));
        result = m_addition->AddTemplateDocuments(mb(QStringLiteral("2")), nullptr, {QStringLiteral("y")});
        QVERIFY(result.newGroup);
    }
    CF_TEST_GUARD

    // SubEntry: a blank code writes nothing, an unknown one the empty text.
    void subEntry_data()
    {
        QTest::addColumn<QString>("templateId");
        QTest::addColumn<QString>("expected");
        QTest::newRow("known code") << "2" << "{SubEntry:土方开挖}";
        QTest::newRow("blank code") << "3" << "{SubEntry}";
        QTest::newRow("unknown code") << "5" << "{SubEntry:}";
    }
    void subEntry()
    CF_TRY {
        QFETCH(QString, templateId);
        QFETCH(QString, expected);
        for (int round = 0; round < 2; ++round) { // new group, then existing group
            const auto result = m_addition->AddTemplateDocuments(mb(templateId), nullptr, {QStringLiteral("n")});
            QVERIFY2(row(result.documents.front()->id).text.contains(expected), qPrintable(row(result.documents.front()->id).text));
        }
    }
    CF_TEST_GUARD

    // Names are stored exactly as entered, whatever they hold, on one line.
    void awkwardNames()
    CF_TRY {
        const QStringList names {QStringLiteral("'); DROP TABLE ZLTable; --"), QStringLiteral("../../etc/passwd"),
                                 QStringLiteral("a/b\\c"), QStringLiteral("\"引号\" 'x'"), QString(300, QChar(0x697C)),
                                 QStringLiteral("第一行\n第二行")};
        QStringList stored = names;
        stored.last() = QStringLiteral("第一行 第二行");
        const auto result = m_addition->AddTemplateDocuments(mb(QStringLiteral("2")), nullptr, names);
        QCOMPARE(result.documents.size(), size_t(names.size()));
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(row(result.documents[size_t(i)]->id).name, stored[i]);
    }
    CF_TEST_GUARD

    // A failure leaves the file and the tree as they were: nothing of the
    // addition stays, and the IDs it took are not given out again.
    void failures_data()
    {
        QTest::addColumn<QString>("templateId");
        QTest::addColumn<bool>("existing");
        QTest::addColumn<int>("failAtSave");
        QTest::newRow("damaged template") << "4" << false << -1;
        QTest::newRow("new group, second document") << "2" << false << 2;
        QTest::newRow("existing group, first document") << "2" << true << 1;
        QTest::newRow("existing group, third document") << "2" << true << 3;
    }
    void failures()
    CF_TRY {
        QFETCH(QString, templateId);
        QFETCH(bool, existing);
        QFETCH(int, failAtSave);
        if (existing)
            m_addition->AddTemplateDocuments(mb(templateId), nullptr, {QStringLiteral("已有")});
        const qint64 rows = rowCount();
        const size_t nodes = m_session->projectModel().tree().size();
        const qint64 lastId = m_session->lastId;
        const QStringList infoBefore = m_session->infoBookmarks;
        m_host->saveCount = 0;
        m_host->failAtSave = failAtSave;
        bool threw = false;
        try {
            m_addition->AddTemplateDocuments(mb(templateId), gc(QStringLiteral("2")),
                                             {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        } catch (const Error &e) {
            threw = true;
            if (templateId == QLatin1String("4"))
                QCOMPARE(e.message(), TemplateLibrary::DamagedMessage);
        }
        QVERIFY(threw);
        QCOMPARE(rowCount(), rows);
        QCOMPARE(m_session->projectModel().tree().size(), nodes);
        QVERIFY(m_session->lastId >= lastId);
        QCOMPARE(m_session->infoBookmarks, infoBefore);
        // The next addition works and takes fresh IDs.
        m_host->failAtSave = -1;
        const qint64 beforeNext = m_session->lastId;
        const auto result = m_addition->AddTemplateDocuments(mb(QStringLiteral("2")), nullptr, {QStringLiteral("d")});
        QVERIFY(result.documents.front()->id.toLongLong() > beforeNext);
        QVERIFY(!row(result.documents.front()->id).name.isEmpty());
    }
    CF_TEST_GUARD

    // Quick add: copies beside the document, with its cells and its content.
    void quickAdd()
    CF_TRY {
        m_cycle->openProjectNode(gc(QStringLiteral("7")));
        m_host->type(QStringLiteral(" 已填"));
        m_cycle->storeOpenDocument(7);
        const Row source = row(QStringLiteral("7"));
        const auto result = m_addition->QuickAddDocuments(gc(QStringLiteral("7")),
                                                          {QStringLiteral("复件 组内表"), QString(), QStringLiteral("复件 组内表")});
        QCOMPARE(ids(result.documents), QStringList({QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12")}));
        const QStringList names {QStringLiteral("复件 组内表"), QString(), QStringLiteral("复件 组内表")};
        for (int i = 0; i < 3; ++i) {
            TreeNode *d = result.documents[size_t(i)];
            QCOMPARE(d->parent, gc(QStringLiteral("6")));
            QCOMPARE(d->tid, QStringLiteral("JYP"));
            const Row r = row(d->id);
            QCOMPARE(r.pid, QStringLiteral("6"));
            QCOMPARE(r.tid, QStringLiteral("JYP"));
            QCOMPARE(r.name, names[i]);
            QCOMPARE(r.text, QStringLiteral("文档 组内表 {CheckPosition:%1} 已填").arg(names[i]));
        }
        QCOMPARE(row(QStringLiteral("7")).text, source.text); // the source's row is not touched
        verifyNodeIndexes();
        QCOMPARE(m_session->currentDocId, 12);
    }
    CF_TEST_GUARD

    // Quick add and clone number on in the group, as adding does.
    void copiesNumberOn()
    CF_TRY {
        const auto added = m_addition->AddTemplateDocuments(mb(QStringLiteral("2")), nullptr,
                                                            {QStringLiteral("一层"), QStringLiteral("二层")});
        TreeNode *second = added.documents.back();
        QVERIFY(row(second->id).text.endsWith(QStringLiteral("<002>")));
        const auto quick = m_addition->QuickAddDocuments(second, {QStringLiteral("三层"), QStringLiteral("四层")});
        QCOMPARE(quick.documents.size(), size_t(2));
        QVERIFY2(row(quick.documents[0]->id).text.endsWith(QStringLiteral("<003>")), qPrintable(row(quick.documents[0]->id).text));
        QVERIFY(row(quick.documents[1]->id).text.endsWith(QStringLiteral("<004>")));
        QVERIFY(row(second->id).text.endsWith(QStringLiteral("<002>"))); // the source keeps its own

        TreeNode *clone = m_addition->CloneDocument(second);
        QVERIFY(clone);
        QCOMPARE(m_session->currentDocId, clone->id.toLongLong());
        m_cycle->storeOpenDocument(clone->id.toLongLong());
        QVERIFY2(row(clone->id).text.endsWith(QStringLiteral("<005>")), qPrintable(row(clone->id).text));
        QVERIFY(row(second->id).text.endsWith(QStringLiteral("<002>")));
    }
    CF_TEST_GUARD

    // Focus moved by keyboard: the open document is stored, the copies come
    // from the focused node's own stored document.
    void quickAddOtherDocumentOpen()
    CF_TRY {
        m_cycle->openProjectNode(gc(QStringLiteral("5")));
        m_host->type(QStringLiteral(" 散件的字"));
        const auto result = m_addition->QuickAddDocuments(gc(QStringLiteral("9")), {QStringLiteral("复件")});
        QVERIFY(row(QStringLiteral("5")).text.endsWith(QStringLiteral("散件的字")));
        const Row copy = row(result.documents.front()->id);
        QCOMPARE(copy.text, QStringLiteral("文档 零件 {CheckPosition:复件}"));
        QCOMPARE(copy.pid, QStringLiteral("8"));
    }
    CF_TEST_GUARD

    // A failed quick add leaves no copy, and the source shown again is its row's content.
    void quickAddFailure()
    CF_TRY {
        m_cycle->openProjectNode(gc(QStringLiteral("7")));
        const Row source = row(QStringLiteral("7"));
        const qint64 rows = rowCount();
        const size_t nodes = m_session->projectModel().tree().size();
        m_host->saveCount = 0;
        m_host->failAtSave = 2;
        QVERIFY_THROWS_EXCEPTION(Error, m_addition->QuickAddDocuments(gc(QStringLiteral("7")), {QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(rowCount(), rows);
        QCOMPARE(m_session->projectModel().tree().size(), nodes);
        QCOMPARE(m_session->currentDocId, 7);
        QVERIFY(!m_host->text.contains(QStringLiteral("{CheckPosition:a}")));
        m_host->failAtSave = -1;
        m_host->type(QStringLiteral(" 后来"));
        m_cycle->openProjectNode(gc(QStringLiteral("5")));
        QCOMPARE(row(QStringLiteral("7")).text, source.text + QStringLiteral(" 后来"));
    }
    CF_TEST_GUARD

    // Another writer took IDs meanwhile: the addition numbers on after them.
    void idsAfterAnotherWriter()
    CF_TRY {
        {
            ProjectFile other;
            other.open(m_project);
            NodeRow r;
            r.pid = QStringLiteral("1");
            r.sid = QStringLiteral("0");
            r.name = QStringLiteral("别处");
            other.insertNode(40, 0, r);
        }
        const auto result = m_addition->AddTemplateDocuments(mb(QStringLiteral("2")), nullptr, {QStringLiteral("a")});
        QCOMPARE(result.group->id, QStringLiteral("41"));
        QCOMPARE(row(QStringLiteral("40")).name, QStringLiteral("别处"));
    }
    CF_TEST_GUARD
};

QTEST_GUILESS_MAIN(TestDocumentAddition)
#include "tst_documentaddition.moc"
