// The sample forms driven through the document host as the program drives them:
// the sequence number lands in the code cells, the statistics rows of the
// acceptance records land in their own cells from TJTable down, and the
// inspection application goes into a record without clashing with its bookmarks,
// a second one filled in its own copy.
#include "OfficeFixture.h"
#include "TestGuard.h"

#include "data/TemplateLibrary.h"
#include "document/BookmarkFilling.h"
#include "document/BookmarkNames.h"
#include "document/UnoSupport.h"

#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextDocument.hpp>

#include <QTest>

#include <memory>

using namespace cf;

namespace {

const QString App = QStringLiteral(CF_APP_DIR);

QString appFile(const QString &relative)
{
    return App + QLatin1Char('/') + relative;
}

// The table the statistics rows are written into.
constexpr int StatisticsTable = 2;

} // namespace

class TestContentForms : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<LibreOfficeHost> m_host;
    QMap<QString, QString> m_recordForms; // "ID caption" -> unpacked template
    QString m_lotForm; // the first inspection-lot form, which has every record bookmark
    int m_copies = 0;

    // A fresh copy of a form, opened in the host.
    QString open(const QString &form)
    {
        const QString copy = m_dir.filePath(QStringLiteral("copy%1.doc").arg(++m_copies));
        if (!QFile::copy(form, copy))
            qFatal("cannot copy %s", qPrintable(form));
        m_host->OpenDocument(copy);
        return copy;
    }

    // Saves, closes and opens the saved file again, so what is checked is what the file holds.
    void reopen(const QString &copy)
    {
        m_host->SaveDocument();
        m_host->CloseDocument();
        m_host->OpenDocument(copy);
    }

private slots:
    void initTestCase()
    CF_TRY {
        QVERIFY(m_dir.isValid());
        QVERIFY2(test::office(), qPrintable(test::officeFailure()));
        m_host = std::make_unique<LibreOfficeHost>(test::office(), LibreOfficeHost::Mode::Hidden);
        TemplateLibrary lib;
        lib.open(appFile(QStringLiteral("模板库/建筑工程.GMB")));
        QList<TemplateRow> rows;
        lib.readRows([&](TemplateRow &t) { rows << t; });
        for (const TemplateRow &t : rows) {
            if (t.sid != QLatin1String("1"))
                continue;
            const QString file = m_dir.filePath(QStringLiteral("t%1.doc").arg(t.id));
            QVERIFY(lib.unpackTemplate(t.id.toLongLong(), file));
            m_recordForms.insert(QStringLiteral("%1 %2").arg(t.id.rightJustified(3, QLatin1Char('0')), t.name), file);
            if (m_lotForm.isEmpty() && t.typeId == QLatin1String("JYP"))
                m_lotForm = file;
        }
        QVERIFY(!m_lotForm.isEmpty());
    }
    CF_TEST_GUARD

    void cleanupTestCase()
    CF_TRY {
        if (m_host && m_host->HasDocument())
            m_host->CloseDocument();
        m_host.reset();
    }
    CF_TEST_GUARD

    void sequenceNumberGoesIntoTheCodeCells_data()
    CF_TRY {
        QTest::addColumn<QString>("form");
        for (auto it = m_recordForms.cbegin(); it != m_recordForms.cend(); ++it)
            QTest::newRow(qPrintable(it.key())) << it.value();
    }
    CF_TEST_GUARD

    void sequenceNumberGoesIntoTheCodeCells()
    CF_TRY {
        QFETCH(QString, form);
        const QString copy = open(form);
        WriteCodeCells(*m_host, 305);
        reopen(copy);
        QCOMPARE(m_host->TableCellText(1, 3, 3), QStringLiteral("3"));
        QCOMPARE(m_host->TableCellText(1, 3, 5), QStringLiteral("0"));
        QCOMPARE(m_host->TableCellText(1, 3, 7), QStringLiteral("5"));
        m_host->CloseDocument();
    }
    CF_TEST_GUARD

    void statisticsRowsLandInTheirCells_data()
    CF_TRY {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("withCount");

        TemplateLibrary lib;
        lib.open(appFile(QStringLiteral("模板库/建筑工程.GMB")));
        // The largest division of the standard, and the sub-division with the longest names.
        QStringList subDivisions, subItems;
        for (const auto &[code, name] : lib.codes(CodeTable::SubDivision))
            if (code.startsWith(QLatin1String("06")))
                subDivisions << name;
        for (const auto &[code, name] : lib.codes(CodeTable::SubItem))
            if (code.startsWith(QLatin1String("0701")))
                subItems << name;
        QStringList lots;
        for (int i = 1; i <= 30; ++i)
            lots << QStringLiteral("%1#楼%2层①～⑧/Ａ～Ｆ轴梁板").arg(i % 3 + 1).arg(i);

        QTest::newRow("分部工程验收记录") << appFile(QStringLiteral("模板库/分部工程验收记录.doc")) << subDivisions << true;
        QTest::newRow("子分部工程验收记录") << appFile(QStringLiteral("模板库/子分部工程验收记录.doc")) << subItems << true;
        QTest::newRow("分项工程质量验收表") << appFile(QStringLiteral("模板库/分项工程质量验收表.doc")) << lots << false;
    }
    CF_TEST_GUARD

    void statisticsRowsLandInTheirCells()
    CF_TRY {
        QFETCH(QString, form);
        QFETCH(QStringList, names);
        QFETCH(bool, withCount);
        QVERIFY(names.size() >= 11);
        const QString copy = open(form);
        // The moves of the statistics run, row by row from the TJTable cell.
        m_host->SetBookmarkText(bookmarks::TJTable, QString(), bookmarks::GetMarkMode);
        for (int i = 0; i < names.size(); ++i) {
            m_host->InsertAfter(names[i]);
            m_host->MoveRightCell();
            if (withCount) {
                m_host->InsertAfter(QString::number(i + 1));
                m_host->MoveRightCell();
            }
            m_host->InsertAfter(bookmarks::ResultText);
            m_host->MoveLeftCell();
            if (withCount)
                m_host->MoveLeftCell();
            m_host->MoveDown();
        }
        reopen(copy);
        for (int i = 0; i < names.size(); ++i) {
            const int row = i + 2; // under the heading row
            QCOMPARE(m_host->TableCellText(StatisticsTable, row, 1), names[i]);
            if (withCount)
                QCOMPARE(m_host->TableCellText(StatisticsTable, row, 2), QString::number(i + 1));
            QCOMPARE(m_host->TableCellText(StatisticsTable, row, withCount ? 3 : 2), bookmarks::ResultText);
        }
        m_host->CloseDocument();
    }
    CF_TEST_GUARD

    void applicationInsertsIntoARecordWithoutClashes()
    CF_TRY {
        const QString copy = open(m_lotForm);
        m_host->InsertFile(appFile(QStringLiteral("模板库/报验表.doc")), 2);
        const QStringList own {bookmarks::CFProjectName, bookmarks::CFSupervisor, bookmarks::CFSubItemName,
                               bookmarks::CFAcceptancePart, bookmarks::CFAttachment5, bookmarks::CFDate};
        for (const QString &b : own)
            m_host->SetBookmarkText(b, b + QStringLiteral("值"), bookmarks::ReplaceMode);
        reopen(copy);
        for (const QString &b : own)
            QVERIFY2(m_host->BookmarkExists(b), qPrintable(b));
        // The record keeps its own bookmarks under their own names.
        for (const QString &b : {QStringLiteral("GC工程名称"), bookmarks::CheckPosition, bookmarks::CodeCell0})
            QVERIFY2(m_host->BookmarkExists(b), qPrintable(b));
        m_host->CloseDocument();
    }
    CF_TEST_GUARD

    // A second application in the same record is filled in its own copy; the
    // first keeps what it was filled with.
    void secondApplicationIsFilledToo()
    CF_TRY {
        const QString copy = open(m_lotForm);
        const QStringList own {bookmarks::CFProjectName, bookmarks::CFSupervisor, bookmarks::CFSubItemName,
                               bookmarks::CFAcceptancePart, bookmarks::CFAttachment5, bookmarks::CFDate};
        for (const QString &round : {QStringLiteral("第一份"), QStringLiteral("第二份")}) {
            m_host->InsertFile(appFile(QStringLiteral("模板库/报验表.doc")), 2);
            for (const QString &b : own)
                m_host->SetBookmarkText(b, b + round, bookmarks::ReplaceMode);
        }
        reopen(copy);
        const QString text = uno::qs(css::uno::Reference<css::text::XTextDocument>(m_host->document(), css::uno::UNO_QUERY_THROW)
                                         ->getText()
                                         ->getString());
        for (const QString &b : own) {
            const qsizetype first = text.indexOf(b + QStringLiteral("第一份"));
            const qsizetype second = text.indexOf(b + QStringLiteral("第二份"));
            QVERIFY2(first >= 0 && second > first, qPrintable(b));
            QCOMPARE(m_host->BookmarkText(b), b + QStringLiteral("第二份"));
        }
        for (const QString &b : {QStringLiteral("GC工程名称"), bookmarks::CheckPosition, bookmarks::CodeCell0})
            QVERIFY2(m_host->BookmarkExists(b), qPrintable(b));
        m_host->CloseDocument();
    }
    CF_TEST_GUARD
};

QTEST_MAIN(TestContentForms)
#include "tst_content_forms.moc"
