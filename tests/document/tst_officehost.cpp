// The LibreOffice host against a real office: every result is read back from
// the stored file after reopening it.
#include "OfficeFixture.h"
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

#include <QImage>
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
    void insertFileWithClashingBookmarks();
    void lockAndUnlock();
    void storesInLoadedFormat_data();
    void storesInLoadedFormat();
    void emptyFileBecomesWordFile();
    void failedLoadsNameTheDocument();
    void pictures();
    void doubleStrikeThrough();
    void cellDiagonals();
    void rowWriting();
    void selectionTablesCount();
    void screenUpdatingNests();
    void saveCommandIsRequested();
    void footer();
    void enclosedForms_data();
    void enclosedForms();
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

void TestOfficeHost::insertFileWithClashingBookmarks()
CF_TRY {
    const QString part = makeDocument(path(QStringLiteral("part.doc")),
                                      para(QStringLiteral("inserted ") + bookmark(QStringLiteral("CheckPosition"),
                                                                                  QStringLiteral("其二"))));
    host().OpenDocument(formDocument(QStringLiteral("insert.doc")));
    host().InsertFile(part, 2);
    host().SetBookmarkText(QStringLiteral("CheckPosition"), QStringLiteral("本表"), DocumentHost::ReplaceMode);
    reload();
    const QString text = bodyText(host());
    // At the end of the document, after the form's own last paragraph.
    QVERIFY2(text.indexOf(QStringLiteral("inserted")) > text.indexOf(QStringLiteral("end")), qPrintable(text));
    QCOMPARE(host().BookmarkText(QStringLiteral("CheckPosition")), QStringLiteral("本表"));
    QVERIFY(text.contains(QStringLiteral("其二")));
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
    const QString source = path(QStringLiteral("locked.fodt"));
    QVERIFY(writeFile(source, fodt(para(QStringLiteral("加密")))));
    const QString file = path(QStringLiteral("TempGc.tmp"));
    auto doc = office()->desktop()->loadComponentFromURL(fileUrl(source), OUString("_blank"), 0,
                                                         props({prop("Hidden", css::uno::Any(true))}));
    css::uno::Reference<css::frame::XStorable>(doc, css::uno::UNO_QUERY_THROW)
        ->storeToURL(fileUrl(file), props({prop("FilterName", css::uno::Any(OUString("writer8"))),
                                           prop("Overwrite", css::uno::Any(true)),
                                           prop("Password", css::uno::Any(OUString("mima")))}));
    css::uno::Reference<css::util::XCloseable>(doc, css::uno::UNO_QUERY_THROW)->close(true);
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

void TestOfficeHost::encloseSelection()
CF_TRY {
    const QString file = makeDocument(path(QStringLiteral("enclose.doc")),
                                      para(bookmark(QStringLiteral("a"), QStringLiteral("5")) + QStringLiteral(" ")
                                           + bookmark(QStringLiteral("b"), QStringLiteral("砼"))));
    host().OpenDocument(file);
    host().SetBookmarkText(QStringLiteral("a"), QString(), DocumentHost::GetMarkMode);
    QCOMPARE(host().SelectionText(), QStringLiteral("5"));
    host().EncloseSelection(LibreOfficeHost::EncloseStyle::Circled);
    host().SetBookmarkText(QStringLiteral("b"), QString(), DocumentHost::GetMarkMode);
    host().EncloseSelection(LibreOfficeHost::EncloseStyle::Circled); // no circled form: a border
    reload();
    QVERIFY2(bodyText(host()).startsWith(QStringLiteral("⑤ 砼")), qPrintable(bodyText(host())));
    host().SetBookmarkText(QStringLiteral("b"), QString(), DocumentHost::GetMarkMode);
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
