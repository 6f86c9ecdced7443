// The clause and phrase libraries of the sample application folder: built with
// the reference password, every collection and page has titles with text, and
// the clause index covers every division and every inspection-lot form of the
// sample library.
#include "TestGuard.h"

#include "data/Database.h"
#include "data/TemplateLibrary.h"
#include "libraries/ReferenceLibrary.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <map>

using namespace cf;

namespace {
const QString Templates = QStringLiteral(CF_APP_DIR "/模板库/");

// Titles with a text, and every text's lines, of one table.
struct Collection
{
    // The counters and the list grow together: every node adds one to titles and one entry to
    // texts, blank or not, while withText counts just the nodes whose trimmed text is not empty.
    int titles = 0, withText = 0;
    QStringList texts;
};

// Loads the tree of one table, then fetches each node's text separately by its row id. The caller
// picks the key scheme that the tree is built with: BySid for the clause tables, ById for the
// phrase pages.
Collection read(ReferenceLibrary &library, const QString &table, ReferenceLibrary::Keys keys)
{
    Collection c;
    const ReferenceTree tree = library.titles(table, keys);
    for (const ReferenceTree::Node &n : tree.nodes()) {
        ++c.titles;
        const QString text = library.text(table, n.row.id);
        // Text made of nothing but white space counts as missing, yet it is still stored below.
        if (!text.trimmed().isEmpty())
            ++c.withText;
        c.texts << text;
    }
    return c;
}
} // namespace

class TestContentReference : public QObject
{
    Q_OBJECT

private slots:
    void clauseLibrary()
    CF_TRY {
        ReferenceLibrary library;
        library.open(Templates + QStringLiteral("TWK.GDB"));
        const Collection clauses = read(library, clauses::mode(1)->table, ReferenceLibrary::Keys::BySid);
        const Collection comments = read(library, clauses::mode(2)->table, ReferenceLibrary::Keys::BySid);
        // Lower bounds rather than exact counts, so the library can gain entries without breaking
        // the test.
        QVERIFY(clauses.withText > 50);
        QVERIFY(comments.withText > 10);

        const ReferenceTree tree = clauses::titles(library, *clauses::mode(1));
        QStringList top;
        // topLevel() yields indices into nodes(), not nodes, hence the lookup and the cast.
        for (int i : tree.topLevel())
            top << tree.nodes()[size_t(i)].row.name;
        TemplateLibrary sample;
        sample.open(Templates + QStringLiteral("建筑工程.GMB"));
        for (const auto &[code, name] : sample.codes(CodeTable::Division))
            QVERIFY2(top.contains(name + QStringLiteral("分部")), qPrintable(name));

        // Every sub-item that has a template is described once per template, with
        // both kinds of items, under its own division.
        std::map<QString, QString> divisions;
        // Keyed by division code, so that the first two digits of a sub-item code find the
        // expected top-level title.
        for (const auto &[code, name] : sample.codes(CodeTable::Division))
            divisions[code] = name + QStringLiteral("分部");
        // Multiline mode lets ^ match at the start of any line, so the code line need not open the
        // text.
        const QRegularExpression codeMark(QStringLiteral("^分项编码：(\\d{6})"),
                                          QRegularExpression::MultilineOption);
        std::map<QString, qint64> entries;
        for (size_t i = 0; i < tree.nodes().size(); ++i) {
            const QString text = library.text(clauses::mode(1)->table, tree.nodes()[i].row.id);
            const QRegularExpressionMatch m = codeMark.match(text);
            if (!m.hasMatch())
                continue;
            const QString code = m.captured(1);
            // Climbs from the matched node until a node without a parent (negative index). This
            // top is an index and hides the title list of the same name outside the loop.
            int top = int(i);
            while (tree.nodes()[size_t(top)].parent >= 0)
                top = tree.nodes()[size_t(top)].parent;
            // A code such as 010203 is looked up under 01. An unlisted division gives an empty
            // title here, so the comparison fails instead of being skipped.
            QCOMPARE(tree.nodes()[size_t(top)].row.name, divisions[code.left(2)]);
            QVERIFY2(text.contains(QStringLiteral("主控项目")) && text.contains(QStringLiteral("一般项目")),
                     qPrintable(code));
            ++entries[code];
        }
        Query q(sample.connection());
        q.exec(QStringLiteral("Select Code, Count(*) AS N From Templet Where SID=1 And Code<>'' Group By Code"));
        int codes = 0;
        for (; !q.eof(); q.next(), ++codes) {
            const QString code = q.fieldText(QStringLiteral("Code"));
            // A code without any clause entry reads as 0 from the map, and a group counts at least
            // 1, so a missing description fails as surely as a surplus one.
            QVERIFY2(entries[code] == q.fieldInt(QStringLiteral("N")), qPrintable(code));
        }
        // Without this, an empty query result would skip the loop and pass unnoticed.
        QVERIFY(codes > 30);
    }
    CF_TEST_GUARD

    void phraseLibrary()
    CF_TRY {
        ReferenceLibrary library;
        library.open(Templates + QStringLiteral("PYK.GDB"));
        for (const phrases::Page &page : phrases::pages()) {
            const Collection c = read(library, page.table, ReferenceLibrary::Keys::ById);
            int lines = 0;
            for (const QString &t : c.texts)
                lines += int(ReferenceLibrary::lines(t).size());
            // Each page must meet both bounds by itself; a rich page cannot make up for a thin
            // one.
            QVERIFY2(c.withText >= 4 && lines >= 30, qPrintable(page.table));
        }
    }
    CF_TEST_GUARD
};

QTEST_GUILESS_MAIN(TestContentReference)
#include "tst_content_reference.moc"
