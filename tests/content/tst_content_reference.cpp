// The clause and phrase libraries of the sample application folder: built with
// the reference password, every collection and page has titles with text, and
// the clause index covers every division and every sub-item of the sample library.
#include "TestGuard.h"

#include "data/Database.h"
#include "data/TemplateLibrary.h"
#include "libraries/ReferenceLibrary.h"

#include <QSet>
#include <QTest>

using namespace cf;

namespace {
const QString Templates = QStringLiteral(CF_APP_DIR "/模板库/");

// Titles with a text, and every text's lines, of one table.
struct Collection
{
    int titles = 0, withText = 0;
    QStringList texts;
};

Collection read(ReferenceLibrary &library, const QString &table, ReferenceLibrary::Keys keys)
{
    Collection c;
    const ReferenceTree tree = library.titles(table, keys);
    for (const ReferenceTree::Node &n : tree.nodes()) {
        ++c.titles;
        const QString text = library.text(table, n.row.id);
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
        QVERIFY(clauses.withText > 50);
        QVERIFY(comments.withText > 10);

        const ReferenceTree tree = clauses::titles(library, *clauses::mode(1));
        QStringList top;
        for (int i : tree.topLevel())
            top << tree.nodes()[size_t(i)].row.name;
        TemplateLibrary sample;
        sample.open(Templates + QStringLiteral("建筑工程.GMB"));
        for (const auto &[code, name] : sample.codes(CodeTable::Division))
            QVERIFY2(top.contains(name + QStringLiteral("分部")), qPrintable(name));

        // Every sub-item that has a template is described.
        const QString all = clauses.texts.join(QLatin1Char('\n'));
        Query q(sample.connection());
        q.exec(QStringLiteral("Select DISTINCT Code From Templet Where SID=1 And Code<>''"));
        int codes = 0;
        for (; !q.eof(); q.next(), ++codes)
            QVERIFY2(all.contains(QStringLiteral("分项编码：") + q.fieldText(QStringLiteral("Code"))),
                     qPrintable(q.fieldText(QStringLiteral("Code"))));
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
            QVERIFY2(c.withText >= 4 && lines >= 30, qPrintable(page.table));
        }
    }
    CF_TEST_GUARD
};

QTEST_GUILESS_MAIN(TestContentReference)
#include "tst_content_reference.moc"
