// The LibreOffice host against a real office: every result is read back from
// the stored file after reopening it.
#include "OfficeFixture.h"
#include "PdfText.h"
#include "TestGuard.h"

#include "base/Error.h"
#include "document/EnclosedCharDialog.h"
#include "document/UnoSupport.h"

#include <com/sun/star/awt/FontStrikeout.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/drawing/XDrawPageSupplier.hpp>
#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/table/BorderLine2.hpp>
#include <com/sun/star/text/TextContentAnchorType.hpp>
#include <com/sun/star/text/WrapTextMode.hpp>
#include <com/sun/star/text/XBookmarksSupplier.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextGraphicObjectsSupplier.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <com/sun/star/text/XTextTablesSupplier.hpp>
#include <com/sun/star/text/XTextViewCursor.hpp>
#include <com/sun/star/text/XTextViewCursorSupplier.hpp>
#include <com/sun/star/util/XSearchable.hpp>
#include <com/sun/star/util/URLTransformer.hpp>
#include <com/sun/star/frame/XDispatchProvider.hpp>

#include <QImage>
#include <QProcess>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace cf;
using namespace cf::test;
using namespace cf::uno;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace {

Reference<css::text::XTextDocument> textDoc(LibreOfficeHost &host)
{
    return Reference<css::text::XTextDocument>(host.document(), UNO_QUERY_THROW);
}

Reference<css::text::XTextViewCursor> viewCursor(LibreOfficeHost &host)
{
    Reference<css::frame::XModel> model(host.document(), UNO_QUERY_THROW);
    return Reference<css::text::XTextViewCursorSupplier>(model->getCurrentController(), UNO_QUERY_THROW)
        ->getViewCursor();
}

QString bodyText(LibreOfficeHost &host)
{
    return qs(textDoc(host)->getText()->getString());
}

QStringList shapeNames(LibreOfficeHost &host)
{
    Reference<css::drawing::XShapes> page(
        Reference<css::drawing::XDrawPageSupplier>(host.document(), UNO_QUERY_THROW)->getDrawPage(), UNO_QUERY_THROW);
    QStringList names;
    for (sal_Int32 i = 0; i < page->getCount(); ++i) {
        Reference<css::container::XNamed> named(page->getByIndex(i), UNO_QUERY);
        names << (named.is() ? qs(named->getName()) : QString());
    }
    return names;
}

// The open document as a PDF, as it is laid out now.
void exportOpen(LibreOfficeHost &host, const QString &pdf)
{
    Reference<css::frame::XStorable>(host.document(), UNO_QUERY_THROW)
        ->storeToURL(fileUrl(pdf), props({prop("FilterName", css::uno::Any(OUString("writer_pdf_Export")))}));
}

// First page of a PDF as a picture, one pixel a point.
QImage firstPage(const QString &pdf)
{
    const QString prefix = pdf + QStringLiteral(".page");
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-f"), QStringLiteral("1"),
                                         QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"),
                                         QStringLiteral("-png"), pdf, prefix});
    p.waitForFinished(60000);
    return QImage(prefix + QStringLiteral(".png"));
}

// Where two renderings of a page differ.
QRect difference(const QImage &a, const QImage &b)
{
    QRect box;
    if (a.size() != b.size())
        return box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

class TestOfficeHost : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<LibreOfficeHost> m_host;
    QString path(const QString &name) const { return m_dir.filePath(name); }
    LibreOfficeHost &host() { return *m_host; }
    // Stores, closes and opens the file again so what follows reads the file.
    void reload()
    {
        const QString p = host().documentPath();
        host().SaveDocument();
        host().CloseDocument();
        host().OpenDocument(p);
    }
    QString formDocument(const QString &name);

private slots:
    void initTestCase();
    void cleanup();

    void bookmarkReplacement_data();
    void bookmarkReplacement();
    void missingBookmarkChangesNothing();
    void getMarkSelectsBookmark();
    void tableInDocumentOrder();
    void insertFileBookmarks_data();
    void insertFileBookmarks();
    void insertedFileStartsAPage_data();
    void insertedFileStartsAPage();
    void lockAndUnlock();
    void storesInLoadedFormat_data();
    void storesInLoadedFormat();
    void emptyFileBecomesWordFile();
    void failedLoadsNameTheDocument();
    void pictures();
    void symbolMarkStaysPut_data();
    void capturedPictureFits_data();
    void capturedPictureFits();
    void symbolMarkStaysPut();
    void doubleStrikeThrough();
    void cellDiagonals();
    void rowWriting();
    void selectionTablesCount();
    void screenUpdatingNests();
    void saveCommandIsRequested();
    void officeChromeStaysShut_data();
    void officeChromeStaysShut();
    void footer();
    void enclosedForms_data();
    void enclosedForms();
    void encloseSelection_data();
    void encloseSelection();
    void enclosedCharDialog_data();
    void enclosedCharDialog();
    void failuresAreReadable();
};

QString TestOfficeHost::formDocument(const QString &name)
{
    const QString body
        = para(QStringLiteral("工程名称：") + bookmark(QStringLiteral("CF工程名称"), QStringLiteral("旧值")))
        + para(QStringLiteral("日期：") + collapsedBookmark(QStringLiteral("日期")))
        + para(QStringLiteral("Name: ") + bookmark(QStringLiteral("CheckPosition"), QStringLiteral("原来")))
        + table(QStringLiteral("First"),
                {{bookmark(QStringLiteral("TJTable"), QString()), QString(), QString()},
                 {QString(), QString(), QString()},
                 {QString(), QString(), QString()}})
        + para(QStringLiteral("between"))
        + table(QStringLiteral("Second"), {{QStringLiteral("s11"), QStringLiteral("s12")},
                                           {QStringLiteral("s21"), QStringLiteral("s22")}})
        + para(QStringLiteral("end"));
    return makeDocument(path(name), body);
}

void TestOfficeHost::initTestCase()
CF_TRY {
    QVERIFY(m_dir.isValid());
    QVERIFY2(office(), qPrintable(officeFailure()));
    m_host = std::make_unique<LibreOfficeHost>(office(), LibreOfficeHost::Mode::Hidden);
}
CF_TEST_GUARD

void TestOfficeHost::cleanup()
CF_TRY {
    m_host->CloseDocument();
}
CF_TEST_GUARD

void TestOfficeHost::bookmarkReplacement_data()
CF_TRY {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("third");
    QTest::newRow("spanning, Chinese name") << QStringLiteral("CF工程名称") << QStringLiteral("某某大厦一期")
                                            << QStringLiteral("二期") << QStringLiteral("三期工程");
    QTest::newRow("collapsed") << QStringLiteral("日期") << QStringLiteral("2008年03月07日")
                               << QStringLiteral("2009年01月01日") << QStringLiteral("2010年02月02日");
    QTest::newRow("to empty and back") << QStringLiteral("CheckPosition") << QString() << QStringLiteral("一层")
                                       << QString();
    QTest::newRow("longer then shorter") << QStringLiteral("CheckPosition") << QStringLiteral("很长很长的部位名称")
                                         << QStringLiteral("短") << QStringLiteral("中等长度");
}
CF_TEST_GUARD

void TestOfficeHost::bookmarkReplacement()
CF_TRY {
    QFETCH(QString, name);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, third);
    host().OpenDocument(formDocument(QStringLiteral("marks.doc")));
    host().SetBookmarkText(name, first, DocumentHost::ReplaceMode);
    reload();
    QCOMPARE(host().BookmarkText(name), first);
    // The bookmark spans what was written, so a second write replaces it whole.
    host().SetBookmarkText(name, second, DocumentHost::ReplaceMode);
    QCOMPARE(host().BookmarkText(name), second);
    host().SetBookmarkText(name, third, DocumentHost::ReplaceMode); // twice in a row
    reload();
    QCOMPARE(host().BookmarkText(name), third);
    const QString text = bodyText(host());
    QVERIFY2(!text.contains(first.isEmpty() ? QStringLiteral("原来") : first), qPrintable(text));
    if (!second.isEmpty() && !third.contains(second))
        QVERIFY2(!text.contains(second), qPrintable(text));
    QVERIFY(isWord97File(host().documentPath()));
}
CF_TEST_GUARD

void TestOfficeHost::missingBookmarkChangesNothing()
CF_TRY {
    const QString file = formDocument(QStringLiteral("missing.doc"));
    host().OpenDocument(file);
    QVERIFY(!host().IsModified());
    QVERIFY(!host().BookmarkExists(QStringLiteral("没有这个书签")));
    host().SetBookmarkText(QStringLiteral("没有这个书签"), QStringLiteral("x"), DocumentHost::ReplaceMode);
    host().SetBookmarkText(QStringLiteral("没有这个书签"), QString(), DocumentHost::GetMarkMode);
    QVERIFY(!host().IsModified());
    host().SetBookmarkText(QStringLiteral("CF工程名称"), QStringLiteral("x"), DocumentHost::ReplaceMode);
    QVERIFY(host().IsModified());
    host().SaveDocument();
    QVERIFY(!host().IsModified());
}
CF_TEST_GUARD

void TestOfficeHost::getMarkSelectsBookmark()
CF_TRY {
    host().OpenDocument(formDocument(QStringLiteral("getmark.doc")));
    host().SetBookmarkText(QStringLiteral("CheckPosition"), QString(), DocumentHost::GetMarkMode);
    QCOMPARE(qs(viewCursor(host())->getString()), QStringLiteral("原来"));
    QVERIFY(!host().IsModified());
}
CF_TEST_GUARD

void TestOfficeHost::tableInDocumentOrder()
CF_TRY {
    host().OpenDocument(formDocument(QStringLiteral("tables.doc")));
    // A table made now, at the very start, is first in the document but last
    // in creation order.
    Reference<css::lang::XMultiServiceFactory> factory(host().document(), UNO_QUERY_THROW);
    Reference<css::text::XTextTable> fresh(factory->createInstance(OUString("com.sun.star.text.TextTable")),
                                           UNO_QUERY_THROW);
    fresh->initialize(1, 1);
    Reference<css::text::XText> body = textDoc(host())->getText();
    body->insertTextContent(asRange(body->createTextCursor()),
                            Reference<css::text::XTextContent>(fresh, UNO_QUERY_THROW), false);
    host().SetTableCellText(1, 1, 1, QStringLiteral("new first"));
    host().SetTableCellText(3, 2, 2, QStringLiteral("第三个表"));
    reload();
    QCOMPARE(host().TableCellText(1, 1, 1), QStringLiteral("new first"));
    QCOMPARE(host().TableCellText(2, 1, 1), QString());
    QCOMPARE(host().TableCellText(3, 2, 1), QStringLiteral("s21"));
    QCOMPARE(host().TableCellText(3, 2, 2), QStringLiteral("第三个表"));
    QVERIFY_THROWS_EXCEPTION(Error, host().TableCellText(4, 1, 1));
    QVERIFY_THROWS_EXCEPTION(Error, host().TableCellText(3, 3, 1));
}
CF_TEST_GUARD

// As in Word, the bookmarks of an inserted file keep their names: a clashing
// one of the document loses its mark (its text stays), so what is filled next
// lands in what was just inserted.
void TestOfficeHost::insertFileBookmarks_data()
CF_TRY {
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<QStringList>("clashing");
    QTest::addColumn<QStringList>("added");
    const QString check = QStringLiteral("CheckPosition");
    const QString date = QStringLiteral("日期");
    QTest::newRow("no clash") << para(QStringLiteral("inserted ") + bookmark(QStringLiteral("PartOnly"), QStringLiteral("其二")))
                              << QStringList() << QStringList {QStringLiteral("PartOnly")};
    QTest::newRow("one clash") << para(QStringLiteral("inserted ") + bookmark(check, QStringLiteral("其二")))
                               << QStringList {check} << QStringList();
    QTest::newRow("clashes and a new one")
        << para(QStringLiteral("inserted ") + bookmark(check, QStringLiteral("其二")) + collapsedBookmark(date)
                + bookmark(QStringLiteral("PartOnly"), QStringLiteral("其三")))
        << QStringList {check, date} << QStringList {QStringLiteral("PartOnly")};
}
CF_TEST_GUARD

void TestOfficeHost::insertFileBookmarks()
CF_TRY {
    QFETCH(QString, inserted);
    QFETCH(QStringList, clashing);
    QFETCH(QStringList, added);
    const QString part = makeDocument(path(QStringLiteral("part.doc")), inserted);
    host().OpenDocument(formDocument(QStringLiteral("insert.doc")));
    const QSet<QString> before = *host().BookmarkNames();
    host().InsertFile(part, 2);
    QSet<QString> expected = before;
    for (const QString &name : added)
        expected.insert(name);
    // Known at once, not only after a reload.
    QCOMPARE(*host().BookmarkNames(), expected);
    const QString check = QStringLiteral("CheckPosition");
    host().SetBookmarkText(check, QStringLiteral("本表"), DocumentHost::ReplaceMode);
    host().SetBookmarkText(QStringLiteral("日期"), QStringLiteral("2026年"), DocumentHost::ReplaceMode);
    reload();
    QCOMPARE(*host().BookmarkNames(), expected);
    const QString text = bodyText(host());
    const qsizetype end = text.indexOf(QStringLiteral("end"));
    // At the end of the document, after the form's own last paragraph.
    QVERIFY2(text.indexOf(QStringLiteral("inserted")) > end, qPrintable(text));
    QCOMPARE(host().BookmarkText(check), QStringLiteral("本表"));
    if (clashing.contains(check)) {
        // The fill went into the inserted copy; the document's own text stayed.
        QVERIFY2(text.indexOf(QStringLiteral("本表")) > end, qPrintable(text));
        QVERIFY2(text.indexOf(QStringLiteral("原来")) < end && text.indexOf(QStringLiteral("原来")) >= 0, qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("其二")), qPrintable(text));
    } else {
        QVERIFY2(text.indexOf(QStringLiteral("本表")) < end, qPrintable(text));
        QVERIFY2(text.indexOf(QStringLiteral("其二")) > end, qPrintable(text));
    }
    QCOMPARE(host().BookmarkText(QStringLiteral("日期")), QStringLiteral("2026年"));
    QCOMPARE(text.indexOf(QStringLiteral("2026年")) > end, clashing.contains(QStringLiteral("日期")));
    QCOMPARE(host().BookmarkText(QStringLiteral("CF工程名称")), QStringLiteral("旧值"));
}
CF_TEST_GUARD

void TestOfficeHost::insertedFileStartsAPage_data()
CF_TRY {
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("form");
    const QString text = para(QStringLiteral("记录正文"));
    const QString title = para(QStringLiteral("报验表标题")) + table(QStringLiteral("F"), {{QStringLiteral("表内文字")}});
    const QString tableFirst = table(QStringLiteral("F"), {{QStringLiteral("报验表标题")}}) + para(QStringLiteral("表内文字"));
    QTest::newRow("record ends in text") << text << title;
    QTest::newRow("record ends in an empty paragraph") << text + para(QString()) << title;
    QTest::newRow("form starts with a table") << text << tableFirst;
}
CF_TEST_GUARD

void TestOfficeHost::insertedFileStartsAPage()
CF_TRY {
    QFETCH(QString, record);
    QFETCH(QString, form);
    const QString part = makeDocument(path(QStringLiteral("form.doc")), form);
    const QString file = makeDocument(path(QStringLiteral("record.doc")), record);
    host().OpenDocument(file);
    host().InsertFile(part, 2);
    host().SaveDocument();
    host().CloseDocument();

    // Printed from the stored file: the record on the first page, the form
    // from the top of the second.
    const QString pdf = path(QStringLiteral("record.pdf"));
    office()->convert(file, pdf);
    const PdfText printed = pdfText(pdf);
    QCOMPARE(printed.pages.size(), 2);
    const PdfWord *own = printed.find(QStringLiteral("记录正文"));
    const PdfWord *title = printed.find(QStringLiteral("报验表标题"));
    const PdfWord *inside = printed.find(QStringLiteral("表内文字"));
    QVERIFY(own && title && inside);
    QCOMPARE(own->page, 1);
    QCOMPARE(title->page, 2);
    QCOMPARE(inside->page, 2);
    QCOMPARE(title->yMin, own->yMin); // as high on its page as the record's first line
}
CF_TEST_GUARD

void TestOfficeHost::lockAndUnlock()
CF_TRY {
    const QString file = formDocument(QStringLiteral("lock.doc"));
    const QByteArray before = readFile(file);
    const auto readOnly = [this] {
        return bool(Reference<css::frame::XStorable>(host().document(), UNO_QUERY_THROW)->isReadonly());
    };
    host().OpenDocument(file);
    host().ProtectDocument(1, 1, QStringLiteral("123"));
    QVERIFY(host().IsLocked());
    QVERIFY(readOnly());
    QVERIFY(!host().IsModified());
    QVERIFY_THROWS_EXCEPTION(Error, host().SetBookmarkText(QStringLiteral("CF工程名称"), QStringLiteral("x"),
                                                           DocumentHost::ReplaceMode));
    QVERIFY_THROWS_EXCEPTION(Error, host().InsertAfter(QStringLiteral("x")));
    QVERIFY_THROWS_EXCEPTION(Error, host().ProtectDocument(0, 1, QStringLiteral("999")));
    QVERIFY(readOnly());
    host().SaveDocument();
    QCOMPARE(readFile(file), before); // the lock leaves the document as it was

    host().ProtectDocument(0, 1, QStringLiteral("123"));
    QVERIFY(!readOnly());
    QVERIFY(!host().IsModified());
    host().SetBookmarkText(QStringLiteral("CF工程名称"), QStringLiteral("解锁后"), DocumentHost::ReplaceMode);
    // Locking keeps changes not yet stored; saving while locked stores them.
    host().ProtectDocument(1, 1, QStringLiteral("123"));
    QVERIFY(host().IsModified());
    QCOMPARE(readFile(file), before);
    QCOMPARE(host().BookmarkText(QStringLiteral("CF工程名称")), QStringLiteral("解锁后"));
    host().SaveDocument();
    QVERIFY(host().IsLocked());
    QVERIFY(!host().IsModified());
    host().CloseDocument();
    QVERIFY(readFile(file) != before);
    host().OpenDocument(file);
    QVERIFY(!host().IsLocked());
    QCOMPARE(host().BookmarkText(QStringLiteral("CF工程名称")), QStringLiteral("解锁后"));

    // Opened locked in one load: the same lock, the same password to undo it.
    const QByteArray stored = readFile(file);
    host().OpenLockedDocument(file, QStringLiteral("123"));
    QVERIFY(host().IsLocked());
    QVERIFY(readOnly());
    QVERIFY_THROWS_EXCEPTION(Error, host().InsertAfter(QStringLiteral("x")));
    QVERIFY_THROWS_EXCEPTION(Error, host().ProtectDocument(0, 1, QStringLiteral("999")));
    host().ProtectDocument(0, 1, QStringLiteral("123"));
    QVERIFY(!readOnly());
    host().CloseDocument();
    QCOMPARE(readFile(file), stored);
}
CF_TEST_GUARD

void TestOfficeHost::storesInLoadedFormat_data()
CF_TRY {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("magic");
    QTest::newRow("Word 97") << QStringLiteral("format.doc") << QByteArray::fromHex("D0CF11E0A1B11AE1");
    QTest::newRow("Word 2007") << QStringLiteral("format.docx") << QByteArray("PK");
    QTest::newRow("ODF") << QStringLiteral("format.odt") << QByteArray("PK");
}
CF_TEST_GUARD

void TestOfficeHost::storesInLoadedFormat()
CF_TRY {
    QFETCH(QString, name);
    QFETCH(QByteArray, magic);
    const QString file = formDocument(name);
    // The project keeps its documents under a neutral name: the format comes from the bytes.
    const QString tmp = path(name + QStringLiteral(".tmp"));
    QFile::remove(tmp);
    QVERIFY(QFile::copy(file, tmp));
    host().OpenDocument(tmp);
    host().SetBookmarkText(QStringLiteral("CF工程名称"), QStringLiteral("存"), DocumentHost::ReplaceMode);
    host().SaveDocument();
    host().CloseDocument();
    QVERIFY(readFile(tmp).startsWith(magic));
    if (name.endsWith(QLatin1String(".odt")))
        QVERIFY(readFile(tmp).contains("application/vnd.oasis.opendocument.text"));
    host().OpenDocument(tmp);
    QCOMPARE(host().BookmarkText(QStringLiteral("CF工程名称")), QStringLiteral("存"));
}
CF_TEST_GUARD

void TestOfficeHost::emptyFileBecomesWordFile()
CF_TRY {
    const QString file = path(QStringLiteral("TempGc.tmp"));
    QVERIFY(writeFile(file, QByteArray()));
    host().OpenDocument(file);
    host().InsertAfter(QStringLiteral("新文档"));
    host().SaveDocument();
    host().CloseDocument();
    QVERIFY(isWord97File(file));
    host().OpenDocument(file);
    QVERIFY(bodyText(host()).contains(QStringLiteral("新文档")));
}
CF_TEST_GUARD

// A load that fails says so of the record it was for, never of the working
// file, and in Chinese: an opening password is named as such (the office's
// question is answered "cancel"), any other failure without the office's text.
void TestOfficeHost::failedLoadsNameTheDocument()
CF_TRY {
    const QString file = path(QStringLiteral("TempGc.tmp"));
    officeSaveBody(file, para(QStringLiteral("加密")), "writer8", QStringLiteral("mima"));
    const QString stranger = path(QStringLiteral("TempMB.tmp"));
    // A zip that says it is a text document and holds nothing of one.
    QVERIFY(writeFile(stranger, QByteArray("PK\x03\x04", 4) + QByteArray(60, '\x01')));
    const QList<QPair<QString, QString>> cases {{file, QStringLiteral("密码")},
                                                 {stranger, QStringLiteral("无法打开“一层记录”")}};
    for (const auto &[at, reason] : cases) {
        host().setDocumentName(QStringLiteral("一层记录"));
        QString message;
        try {
            host().OpenDocument(at);
        } catch (const Error &e) {
            message = e.message();
        }
        QVERIFY2(message.contains(QStringLiteral("一层记录")) && message.contains(reason), qPrintable(message));
        QVERIFY2(!message.contains(QRegularExpression(QStringLiteral("[A-Za-z]{3,}"))), qPrintable(message));
        QVERIFY(!host().HasDocument());
    }
    // The next load names its own file again.
    QVERIFY(writeFile(stranger, QByteArray()));
    host().OpenDocument(stranger);
    QVERIFY(host().HasDocument());
}
CF_TEST_GUARD

void TestOfficeHost::pictures()
CF_TRY {
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString png = path(QStringLiteral("mark.png"));
    QVERIFY(image.save(png));
    host().OpenDocument(formDocument(QStringLiteral("pictures.doc")));
    host().SetBookmarkText(QStringLiteral("CheckPosition"), QString(), DocumentHost::GetMarkMode);
    host().AddInlinePicture(png);
    host().SetBookmarkText(QStringLiteral("CF工程名称"), QString(), DocumentHost::GetMarkMode);
    host().AddPictureBehindText(png);
    QVERIFY_THROWS_EXCEPTION(Error, host().AddInlinePicture(path(QStringLiteral("none.png"))));
    reload();

    Reference<css::container::XIndexAccess> graphics(
        Reference<css::text::XTextGraphicObjectsSupplier>(host().document(), UNO_QUERY_THROW)->getGraphicObjects(),
        UNO_QUERY_THROW);
    QCOMPARE(graphics->getCount(), 2);
    int inlines = 0, behind = 0;
    for (sal_Int32 i = 0; i < graphics->getCount(); ++i) {
        Reference<css::beans::XPropertySet> p(graphics->getByIndex(i), UNO_QUERY_THROW);
        const auto anchor = getProp<css::text::TextContentAnchorType>(p, "AnchorType");
        if (anchor == css::text::TextContentAnchorType_AS_CHARACTER)
            ++inlines;
        else if (getProp<css::text::WrapTextMode>(p, "Surround") == css::text::WrapTextMode_THROUGH
                 && !getProp<bool>(p, "Opaque"))
            ++behind;
    }
    QCOMPARE(inlines, 1);
    QCOMPARE(behind, 1);
}
CF_TEST_GUARD

void TestOfficeHost::symbolMarkStaysPut_data()
CF_TRY {
    QTest::addColumn<QString>("mark");
    QTest::addColumn<bool>("inTable");
    QTest::newRow("三角 in a cell") << QStringLiteral("三角.wmf") << true;
    QTest::newRow("方框 in a cell") << QStringLiteral("方框.wmf") << true;
    QTest::newRow("圆形 in a paragraph") << QStringLiteral("圆形.wmf") << false;
}
CF_TEST_GUARD

void TestOfficeHost::symbolMarkStaysPut()
CF_TRY {
    QFETCH(QString, mark);
    QFETCH(bool, inTable);
    // The mark on "检查记录" of the form's last row, far from the page's middle.
    const QString where = QStringLiteral("检查记录");
    QList<QStringList> rows;
    rows << QStringList {QStringLiteral("设计要求"), QStringLiteral("按图施工")};
    for (int i = 0; i < 12; ++i)
        rows << QStringList {QStringLiteral("项目%1").arg(i), QString()};
    rows << QStringList {QStringLiteral("结论"), inTable ? where : QStringLiteral("合格")};
    const QString file = makeDocument(path(QStringLiteral("mark.doc")),
                                      para(QStringLiteral("检验批质量验收记录")) + table(QStringLiteral("T"), rows)
                                          + para(inTable ? QStringLiteral("备注") : where));
    const QString none = path(QStringLiteral("mark-none.pdf"));
    office()->convert(file, none);
    host().OpenDocument(file);
    Reference<css::util::XSearchable> search(host().document(), UNO_QUERY_THROW);
    Reference<css::util::XSearchDescriptor> descriptor = search->createSearchDescriptor();
    descriptor->setSearchString(ou(where));
    Reference<css::text::XTextRange> found(search->findFirst(descriptor), UNO_QUERY_THROW);
    viewCursor(host())->gotoRange(found->getStart(), false);
    host().AddPictureBehindText(QStringLiteral(CF_APP_DIR "/特殊字符/Images/") + mark);
    const QString put = path(QStringLiteral("mark-put.pdf"));
    exportOpen(host(), put);
    host().SaveDocument();
    host().CloseDocument();

    // Printed from the stored file, the mark is where it was put, over its text.
    const QString stored = path(QStringLiteral("mark-stored.pdf"));
    office()->convert(file, stored);
    const QImage base = firstPage(none);
    const QRect atPut = difference(base, firstPage(put));
    const QRect atStored = difference(base, firstPage(stored));
    const PdfWord *word = pdfText(stored).find(where);
    QVERIFY(word);
    QVERIFY(!atPut.isEmpty());
    const auto describe = [](const QRectF &r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    QVERIFY2(qAbs(atStored.x() - atPut.x()) <= 2 && qAbs(atStored.y() - atPut.y()) <= 2,
             qPrintable(QStringLiteral("put at %1, stored at %2").arg(describe(atPut), describe(atStored))));
    const QRectF text(QPointF(word->xMin, word->yMin), QPointF(word->xMax, word->yMax));
    QVERIFY2(QRectF(atStored).intersects(text),
             qPrintable(QStringLiteral("mark at %1, text at %2").arg(describe(atStored), describe(text))));
}
CF_TEST_GUARD

void TestOfficeHost::capturedPictureFits_data()
CF_TRY {
    QTest::addColumn<bool>("inTable");
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<QString>("fits"); // the side that meets the room; empty: printed at its own size
    QTest::newRow("wide, in a cell") << true << QSize(1600, 400) << "width";
    QTest::newRow("tall, in a cell") << true << QSize(900, 1200) << "width";
    QTest::newRow("wide, in the body") << false << QSize(2400, 600) << "width";
    QTest::newRow("very tall, in the body") << false << QSize(500, 4000) << "height";
    QTest::newRow("small, in a cell") << true << QSize(120, 60) << "";
}
CF_TEST_GUARD

void TestOfficeHost::capturedPictureFits()
CF_TRY {
    QFETCH(bool, inTable);
    QFETCH(QSize, pixels);
    QFETCH(QString, fits);
    // As the capture writes it: bitmap data, whatever the name says.
    QImage image(pixels, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    const QString picture = path(QStringLiteral("CutImages.jpg"));
    QVERIFY(image.save(picture, "BMP"));
    const QString file = makeDocument(
        path(QStringLiteral("capture.doc")),
        para(QStringLiteral("左边")) + table(QStringLiteral("T"), {{QStringLiteral("甲栏"), QStringLiteral("乙栏")}, {QString(), QString()}}));
    host().OpenDocument(file);
    Reference<css::text::XText> where = inTable
        ? Reference<css::text::XText>(Reference<css::text::XTextTable>(
              Reference<css::container::XIndexAccess>(
                  Reference<css::text::XTextTablesSupplier>(host().document(), UNO_QUERY_THROW)->getTextTables(),
                  UNO_QUERY_THROW)->getByIndex(0), UNO_QUERY_THROW)->getCellByName(OUString("A2")), UNO_QUERY_THROW)
        : textDoc(host())->getText();
    viewCursor(host())->gotoRange(inTable ? where->getStart() : where->getEnd(), false);
    host().AddInlinePicture(picture);
    host().SaveDocument();
    host().CloseDocument();

    // Printed from the stored file: as wide as the cell's or the page's text
    // at most, in the picture's proportions.
    const QString pdf = path(QStringLiteral("capture.pdf"));
    office()->convert(file, pdf);
    const PdfText printed = pdfText(pdf);
    const PdfWord *left = printed.find(QStringLiteral("左边"));
    const PdfWord *a = printed.find(QStringLiteral("甲栏"));
    const PdfWord *b = printed.find(QStringLiteral("乙栏"));
    QVERIFY(left && a && b);
    const double room = inTable ? b->xMin - a->xMin : printed.pages[0].width() - 2 * left->xMin;
    const QList<PdfImage> images = pdfImages(pdf);
    QCOMPARE(images.size(), 1);
    const double width = images[0].printedWidth(), height = images[0].printedHeight();
    const QString sizes = QStringLiteral("%1 x %2 pt in %3 pt").arg(width).arg(height).arg(room);
    QVERIFY2(qAbs(height / width - double(pixels.height()) / pixels.width()) < 0.02, qPrintable(sizes));
    if (fits == QLatin1String("width")) {
        QVERIFY2(width <= room && width > room * 0.85, qPrintable(sizes));
    } else if (fits == QLatin1String("height")) {
        // No taller than from the page's first line to its foot, nearly as
        // tall as the page's text.
        const double page = printed.pages[0].height();
        QVERIFY2(height < page - left->yMin && height > (page - 2 * left->yMin) * 0.9,
                 qPrintable(sizes + QStringLiteral(" on a page %1 pt high").arg(page)));
    } else {
        QVERIFY2(qAbs(width - pixels.width() * 72.0 / 96) < 2, qPrintable(sizes));
    }
}
CF_TEST_GUARD

void TestOfficeHost::doubleStrikeThrough()
CF_TRY {
    host().OpenDocument(formDocument(QStringLiteral("strike.doc")));
    host().SetBookmarkText(QStringLiteral("CheckPosition"), QString(), DocumentHost::GetMarkMode);
    host().SetDoubleStrikeThrough(true);
    reload();
    host().SetBookmarkText(QStringLiteral("CheckPosition"), QString(), DocumentHost::GetMarkMode);
    QCOMPARE(getProp<sal_Int16>(propsOf(viewCursor(host())), "CharStrikeout"),
             sal_Int16(css::awt::FontStrikeout::DOUBLE));
    host().SetBookmarkText(QStringLiteral("CF工程名称"), QString(), DocumentHost::GetMarkMode);
    QCOMPARE(getProp<sal_Int16>(propsOf(viewCursor(host())), "CharStrikeout"),
             sal_Int16(css::awt::FontStrikeout::NONE));
}
CF_TEST_GUARD

void TestOfficeHost::cellDiagonals()
CF_TRY {
    host().OpenDocument(formDocument(QStringLiteral("diagonal.doc")));
    // A line of the user's own must survive every removal.
    Reference<css::lang::XMultiServiceFactory> factory(host().document(), UNO_QUERY_THROW);
    Reference<css::drawing::XShape> own(factory->createInstance(OUString("com.sun.star.drawing.LineShape")),
                                        UNO_QUERY_THROW);
    Reference<css::text::XText> body = textDoc(host())->getText();
    body->insertTextContent(asRange(body->getStart()), Reference<css::text::XTextContent>(own, UNO_QUERY_THROW),
                            false);
    Reference<css::container::XNamed>(own, UNO_QUERY_THROW)->setName(OUString("mine"));

    // The same direction in the same cell of another table belongs to that table.
    {
        Reference<css::container::XIndexAccess> tables(
            Reference<css::text::XTextTablesSupplier>(host().document(), UNO_QUERY_THROW)->getTextTables(),
            UNO_QUERY_THROW);
        Reference<css::text::XTextTable> second(tables->getByIndex(1), UNO_QUERY_THROW);
        Reference<css::text::XText> b1(second->getCellByName(OUString("B1")), UNO_QUERY_THROW);
        viewCursor(host())->gotoRange(b1->getStart(), false);
    }
    host().SetCellDiagonal(DocumentHost::DiagonalUp, true);
    host().SetBookmarkText(QStringLiteral("TJTable"), QString(), DocumentHost::GetMarkMode);
    host().MoveRightCell();
    host().SetCellDiagonal(DocumentHost::DiagonalUp, true);
    host().SetCellDiagonal(DocumentHost::DiagonalDown, true);
    host().SetCellDiagonal(DocumentHost::DiagonalDown, true); // again: still one line
    const QString up = LibreOfficeHost::diagonalShapeName(QStringLiteral("B1"),
                                                          DocumentHost::DiagonalUp);
    const QString down = LibreOfficeHost::diagonalShapeName(QStringLiteral("B1"),
                                                            DocumentHost::DiagonalDown);
    reload();
    QStringList names = shapeNames(host());
    QCOMPARE(names.count(up), 2);
    QCOMPARE(names.count(down), 1);
    QVERIFY(names.contains(QStringLiteral("mine")));

    host().SetBookmarkText(QStringLiteral("TJTable"), QString(), DocumentHost::GetMarkMode);
    host().MoveRightCell();
    host().SetCellDiagonal(DocumentHost::DiagonalUp, false);
    reload();
    names = shapeNames(host());
    QCOMPARE(names.count(up), 1);
    QCOMPARE(names.count(down), 1);
    QVERIFY(names.contains(QStringLiteral("mine")));

    host().SetBookmarkText(QStringLiteral("TJTable"), QString(), DocumentHost::GetMarkMode);
    host().MoveRightCell();
    host().SetCellDiagonal(DocumentHost::DiagonalUp, false); // nothing there: no change
    host().SetCellDiagonal(DocumentHost::DiagonalDown, false);
    reload();
    names = shapeNames(host());
    QCOMPARE(names.count(down), 0);
    QCOMPARE(names.count(up), 1);
    QVERIFY(names.contains(QStringLiteral("mine")));

    host().SetBookmarkText(QStringLiteral("CheckPosition"), QString(), DocumentHost::GetMarkMode);
    QVERIFY_THROWS_EXCEPTION(Error, host().SetCellDiagonal(DocumentHost::DiagonalDown, true));
}
CF_TEST_GUARD

void TestOfficeHost::rowWriting()
CF_TRY {
    // The statistics table's walk: left to right along a row, then one line down.
    host().OpenDocument(formDocument(QStringLiteral("rows.doc")));
    host().SetBookmarkText(QStringLiteral("TJTable"), QString(), DocumentHost::GetMarkMode);
    const QStringList names {QStringLiteral("地基"), QStringLiteral("主体")};
    for (const QString &name : names) {
        host().InsertAfter(name);
        host().MoveRightCell();
        host().InsertAfter(QStringLiteral("3"));
        host().MoveRightCell();
        host().InsertAfter(QStringLiteral("合格"));
        host().MoveLeftCell();
        host().MoveLeftCell();
        host().MoveDown();
    }
    reload();
    for (int row = 1; row <= 2; ++row) {
        QCOMPARE(host().TableCellText(1, row, 1), names[row - 1]);
        QCOMPARE(host().TableCellText(1, row, 2), QStringLiteral("3"));
        QCOMPARE(host().TableCellText(1, row, 3), QStringLiteral("合格"));
    }
    QCOMPARE(host().TableCellText(1, 3, 1), QString());
}
CF_TEST_GUARD

void TestOfficeHost::selectionTablesCount()
CF_TRY {
    host().OpenDocument(formDocument(QStringLiteral("count.doc")));
    host().SetBookmarkText(QStringLiteral("TJTable"), QString(), DocumentHost::GetMarkMode);
    QCOMPARE(host().SelectionTablesCount(), 1);
    host().SetBookmarkText(QStringLiteral("CheckPosition"), QString(), DocumentHost::GetMarkMode);
    QCOMPARE(host().SelectionTablesCount(), 0);
}
CF_TEST_GUARD

void TestOfficeHost::screenUpdatingNests()
CF_TRY {
    host().OpenDocument(formDocument(QStringLiteral("updating.doc")));
    Reference<css::frame::XModel> model(host().document(), UNO_QUERY_THROW);
    host().SetScreenUpdating(false);
    host().SetScreenUpdating(false);
    host().SetScreenUpdating(true);
    QVERIFY(model->hasControllersLocked());
    host().SetScreenUpdating(true);
    QVERIFY(!model->hasControllersLocked());
    host().SetScreenUpdating(true); // unbalanced: harmless
    QVERIFY(!model->hasControllersLocked());
    host().SetScreenUpdating(false);
    host().CloseDocument();
    host().OpenDocument(formDocument(QStringLiteral("updating2.doc")));
    model.set(host().document(), UNO_QUERY_THROW);
    QVERIFY(model->hasControllersLocked()); // still off for the next document
    host().SetScreenUpdating(true);
    QVERIFY(!model->hasControllersLocked());
}
CF_TEST_GUARD

void TestOfficeHost::saveCommandIsRequested()
CF_TRY {
    const QString file = formDocument(QStringLiteral("ctrl-s.doc"));
    const QByteArray before = readFile(file);
    host().OpenDocument(file);
    for (int c : {DocumentHost::CmdNew, DocumentHost::CmdOpen, DocumentHost::CmdClose, DocumentHost::CmdSave,
                  DocumentHost::CmdSaveAs, DocumentHost::CmdPrintPreview, DocumentHost::CmdPrint})
        host().SetFileCommandEnabled(c, false);
    host().SetBookmarkText(QStringLiteral("CF工程名称"), QStringLiteral("改"), DocumentHost::ReplaceMode);
    QSignalSpy spy(&host(), &DocumentHost::saveRequested);
    host().dispatchCommand(QStringLiteral(".uno:Save"));
    QVERIFY(spy.wait(5000));
    // The office did not write the file by itself.
    QCOMPARE(readFile(file), before);
    QVERIFY(host().IsModified());
    host().dispatchCommand(QStringLiteral(".uno:CloseDoc"));
    host().dispatchCommand(QStringLiteral(".uno:SaveAs"));
    QTest::qWait(200);
    QVERIFY(host().HasDocument());
    QVERIFY(host().IsModified());
    QCOMPARE(readFile(file), before);
    host().SetFileCommandEnabled(DocumentHost::CmdClose, true);
}
CF_TEST_GUARD

// The office's keys for its find bar, navigator, sidebar and style windows
// find nothing to run: the program shows the page only.
void TestOfficeHost::officeChromeStaysShut_data()
CF_TRY {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("runs");
    QTest::newRow("Ctrl+F find bar") << QStringLiteral("vnd.sun.star.findbar:FocusToFindbar") << false;
    QTest::newRow("Ctrl+H find & replace") << QStringLiteral(".uno:SearchDialog") << false;
    QTest::newRow("F5 navigator") << QStringLiteral(".uno:Navigator") << false;
    QTest::newRow("Ctrl+F5 sidebar") << QStringLiteral(".uno:Sidebar") << false;
    QTest::newRow("F11 styles") << QStringLiteral(".uno:DesignerDialog") << false;
    QTest::newRow("Ctrl+F11 apply style") << QStringLiteral(".uno:ActivateStyleApply") << false;
    QTest::newRow("Ctrl+F10 marks") << QStringLiteral(".uno:ControlCodes") << false;
    QTest::newRow("F1 help") << QStringLiteral(".uno:HelpIndex") << false;
    QTest::newRow("bold still works") << QStringLiteral(".uno:Bold") << true;
}
CF_TEST_GUARD

void TestOfficeHost::officeChromeStaysShut()
CF_TRY {
    QFETCH(QString, command);
    QFETCH(bool, runs);
    host().OpenDocument(formDocument(QStringLiteral("chrome.doc")));
    const Reference<css::frame::XModel> model(host().document(), UNO_QUERY_THROW);
    const Reference<css::frame::XDispatchProvider> frame(model->getCurrentController()->getFrame(), UNO_QUERY_THROW);
    css::util::URL url;
    url.Complete = ou(command);
    css::util::URLTransformer::create(office()->context())->parseStrict(url);
    QCOMPARE(frame->queryDispatch(url, rtl::OUString(), 0).is(), runs);
}
CF_TEST_GUARD

void TestOfficeHost::footer()
CF_TRY {
    host().OpenDocument(formDocument(QStringLiteral("footer.doc")));
    host().SeekFooter();
    host().InsertAfter(QStringLiteral("页脚文字"));
    reload();
    QVERIFY(!bodyText(host()).contains(QStringLiteral("页脚文字")));
    Reference<css::text::XTextViewCursor> vc = viewCursor(host());
    host().SeekFooter();
    QCOMPARE(qs(viewCursor(host())->getText()->getString()), QStringLiteral("页脚文字"));
}
CF_TEST_GUARD

void TestOfficeHost::enclosedForms_data()
CF_TRY {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("form");
    QTest::newRow("0") << QStringLiteral("0") << QStringLiteral("⓪");
    QTest::newRow("1") << QStringLiteral("1") << QStringLiteral("①");
    QTest::newRow("full-width 1") << QStringLiteral("１") << QStringLiteral("①");
    QTest::newRow("10") << QStringLiteral("10") << QStringLiteral("⑩");
    QTest::newRow("20") << QStringLiteral("20") << QStringLiteral("⑳");
    QTest::newRow("21") << QStringLiteral("21") << QStringLiteral("㉑");
    QTest::newRow("50") << QStringLiteral("50") << QStringLiteral("㊿");
    QTest::newRow("51") << QStringLiteral("51") << QString();
    QTest::newRow("A") << QStringLiteral("A") << QStringLiteral("Ⓐ");
    QTest::newRow("z") << QStringLiteral("z") << QStringLiteral("ⓩ");
    QTest::newRow("一") << QStringLiteral("一") << QStringLiteral("㊀");
    QTest::newRow("中") << QStringLiteral("中") << QStringLiteral("㊥");
    QTest::newRow("already circled") << QStringLiteral("③") << QStringLiteral("③");
    QTest::newRow("no form") << QStringLiteral("砼") << QString();
    QTest::newRow("empty") << QString() << QString();
}
CF_TEST_GUARD

void TestOfficeHost::enclosedForms()
CF_TRY {
    QFETCH(QString, text);
    QFETCH(QString, form);
    QCOMPARE(enclosedForm(text), form);
}
CF_TEST_GUARD

void TestOfficeHost::encloseSelection_data()
CF_TRY {
    QTest::addColumn<bool>("inTable");
    QTest::newRow("paragraph") << false;
    QTest::newRow("table cell") << true;
}
CF_TEST_GUARD

void TestOfficeHost::encloseSelection()
CF_TRY {
    QFETCH(bool, inTable);
    const QString text = QStringLiteral("5 砼");
    const QString file = makeDocument(path(QStringLiteral("enclose.doc")),
                                      inTable ? table(QStringLiteral("T"), {{QStringLiteral("记录"), text}}) : para(text));
    // Where the text is: selected as the keyboard does, Shift+Right over it.
    auto select = [&](int from, int count) {
        Reference<css::text::XText> where = inTable
            ? Reference<css::text::XText>(Reference<css::text::XTextTable>(
                  Reference<css::container::XIndexAccess>(
                      Reference<css::text::XTextTablesSupplier>(host().document(), UNO_QUERY_THROW)->getTextTables(),
                      UNO_QUERY_THROW)->getByIndex(0), UNO_QUERY_THROW)->getCellByName(OUString("B1")), UNO_QUERY_THROW)
            : textDoc(host())->getText();
        Reference<css::text::XTextViewCursor> vc = viewCursor(host());
        vc->gotoRange(where->getStart(), false);
        vc->goRight(sal_Int16(from), false);
        vc->goRight(sal_Int16(count), true);
        QCoreApplication::processEvents();
    };
    host().OpenDocument(file);
    select(0, 1);
    QCOMPARE(host().SelectionText(), QStringLiteral("5"));
    host().EncloseSelection(LibreOfficeHost::EncloseStyle::Circled);
    select(2, 1);
    QCOMPARE(host().SelectionText(), QStringLiteral("砼"));
    host().EncloseSelection(LibreOfficeHost::EncloseStyle::Circled); // no circled form: a border
    reload();
    const QString stored = inTable ? host().TableCellText(1, 1, 2) : bodyText(host());
    QVERIFY2(stored.startsWith(QStringLiteral("⑤ 砼")), qPrintable(stored));
    select(2, 1);
    const auto border = getProp<css::table::BorderLine2>(propsOf(viewCursor(host())), "CharLeftBorder");
    QVERIFY(border.OuterLineWidth > 0 || border.LineWidth > 0);
}
CF_TEST_GUARD

void TestOfficeHost::enclosedCharDialog_data()
CF_TRY {
    QTest::addColumn<QString>("selection");
    QTest::addColumn<bool>("circled");
    QTest::newRow("has a circled form") << QStringLiteral("7") << true;
    QTest::newRow("border only") << QStringLiteral("砼") << false;
}
CF_TEST_GUARD

void TestOfficeHost::enclosedCharDialog()
CF_TRY {
    QFETCH(QString, selection);
    QFETCH(bool, circled);
    EnclosedCharDialog dialog(selection);
    // The circled choice is offered, and preselected, only where Unicode has one.
    const auto buttons = dialog.findChildren<QRadioButton *>();
    QCOMPARE(buttons.size(), 2);
    QCOMPARE(buttons[0]->isEnabled(), circled);
    QCOMPARE(dialog.style(),
             circled ? LibreOfficeHost::EncloseStyle::Circled : LibreOfficeHost::EncloseStyle::Border);
    buttons[1]->setChecked(true);
    QCOMPARE(dialog.style(), LibreOfficeHost::EncloseStyle::Border);
}
CF_TEST_GUARD

void TestOfficeHost::failuresAreReadable()
CF_TRY {
    QVERIFY_THROWS_EXCEPTION(Error, host().OpenDocument(path(QStringLiteral("nowhere.doc"))));
    QVERIFY(!host().HasDocument());
    QVERIFY(!host().IsModified());
    try {
        host().SaveDocument();
        QFAIL("saving without a document must fail");
    } catch (const Error &e) {
        QVERIFY(!e.message().isEmpty());
    }
    QVERIFY(writeFile(path(QStringLiteral("junk.doc")), QByteArray(4096, '\x01')));
    try {
        host().OpenDocument(path(QStringLiteral("junk.doc")));
    } catch (const Error &e) {
        QVERIFY(e.message().contains(QStringLiteral("junk.doc")));
    }
    host().CloseDocument();
    host().OpenDocument(formDocument(QStringLiteral("dialog.doc")));
    QVERIFY_THROWS_EXCEPTION(Error, host().ShowDialog(DocumentHost::DlgFont)); // nothing to show it on
}
CF_TEST_GUARD

QTEST_MAIN(TestOfficeHost)
#include "tst_officehost.moc"
