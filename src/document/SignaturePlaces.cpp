/*
 * Puts signature pictures into a Writer document at bookmarked places, one place per role, and
 * takes them out again. A place is a bookmark named by placeName; a second one, named by dateName,
 * holds the date. Whether a role is signed is read from the document itself: a picture anchored
 * inside the place's range counts as its signature. Both put and clear therefore remove the old
 * pictures and the bookmark, then insert a fresh bookmark of the same name, so that the next call
 * finds the place again.
 */
#include "document/SignaturePlaces.h"

#include "base/Error.h"
#include "document/LibreOfficeHost.h"
#include "document/OfficeProcess.h"
#include "document/UnoSupport.h"

#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/container/NoSuchElementException.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/graphic/GraphicProvider.hpp>
#include <com/sun/star/graphic/XGraphic.hpp>
#include <com/sun/star/graphic/XGraphicProvider.hpp>
#include <com/sun/star/io/SequenceInputStream.hpp>
#include <com/sun/star/io/XInputStream.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/text/TableColumnSeparator.hpp>
#include <com/sun/star/text/TextContentAnchorType.hpp>
#include <com/sun/star/text/VertOrientation.hpp>
#include <com/sun/star/text/XBookmarksSupplier.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextGraphicObjectsSupplier.hpp>
#include <com/sun/star/text/XTextRangeCompare.hpp>
#include <com/sun/star/text/XTextTable.hpp>

#include <algorithm>
#include <vector>

namespace cf::signplaces {

using namespace cf::uno;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace {

const QString FailedMessage = QStringLiteral("无法在签名位置“%1”签名");

// Runs f with the office's call guard held and turns a UNO exception into an Error with the
// message what. An open document is checked for first, since f works on host.document().
template<typename F>
auto guarded(LibreOfficeHost &host, const QString &what, F &&f) -> decltype(f())
{
    if (!host.HasDocument())
        throw Error(QStringLiteral("没有打开的文档。"));
    OfficeProcess::CallGuard guard(host.office());
    try {
        return f();
    } catch (const css::uno::Exception &) {
        throw Error(what);
    }
}

Reference<css::container::XNameAccess> bookmarksOf(LibreOfficeHost &host)
{
    Reference<css::text::XBookmarksSupplier> s(host.document(), UNO_QUERY_THROW);
    return s->getBookmarks();
}

// Empty when the document has no such bookmark, which callers treat in their own way: put throws,
// clear returns, picturesIn counts 0.
Reference<css::text::XTextContent> bookmark(LibreOfficeHost &host, const QString &name)
{
    Reference<css::container::XNameAccess> marks = bookmarksOf(host);
    if (!marks->hasByName(ou(name)))
        return {};
    return Reference<css::text::XTextContent>(marks->getByName(ou(name)), UNO_QUERY_THROW);
}

// The pictures whose anchor lies within range (same text, between its ends).
std::vector<Reference<css::text::XTextContent>> picturesWithin(LibreOfficeHost &host,
                                                               const Reference<css::text::XTextRange> &range)
{
    std::vector<Reference<css::text::XTextContent>> out;
    Reference<css::text::XTextGraphicObjectsSupplier> s(host.document(), UNO_QUERY_THROW);
    Reference<css::container::XIndexAccess> all(s->getGraphicObjects(), UNO_QUERY_THROW);
    Reference<css::text::XText> text = range->getText();
    Reference<css::text::XTextRangeCompare> compare(text, UNO_QUERY_THROW);
    for (sal_Int32 i = 0; i < all->getCount(); ++i) {
        Reference<css::text::XTextContent> picture(all->getByIndex(i), UNO_QUERY);
        if (!picture.is())
            continue;
        Reference<css::text::XTextRange> at = picture->getAnchor();
        // The region comparisons take ranges of one text only and throw IllegalArgumentException
        // otherwise; a picture in another table cell has another text and is left out here.
        if (!at.is() || at->getText() != text)
            continue;
        try {
            // compareRegionStarts: 1 when the first starts before the second.
            if (compare->compareRegionStarts(range->getStart(), at->getStart()) >= 0
                && compare->compareRegionEnds(at->getEnd(), range->getEnd()) >= 0)
                out.push_back(picture);
        } catch (const css::lang::IllegalArgumentException &) {
        }
    }
    return out;
}

// The text width of the table cell that holds range, 1/100 mm; 0 outside a table.
sal_Int32 cellWidth(const Reference<css::text::XTextRange> &range)
{
    Reference<css::beans::XPropertySet> p(range->getText()->createTextCursorByRange(range->getStart()), UNO_QUERY_THROW);
    Reference<css::text::XTextTable> table = getProp<Reference<css::text::XTextTable>>(p, "TextTable");
    Reference<css::table::XCell> cell = getProp<Reference<css::table::XCell>>(p, "Cell");
    if (!table.is() || !cell.is())
        return 0;
    const QString name = qs(getProp<OUString>(propsOf(cell), "CellName"));
    // "B3": the letters count the column, the digits the row.
    int column = 0;
    qsizetype i = 0;
    // With B3 the loop gives column 0 * 26 + 2 = 2 and stops at the digit, leaving 3 for the row.
    for (; i < name.size() && name[i].isLetter(); ++i)
        column = column * 26 + (name[i].toUpper().unicode() - 'A' + 1);
    bool ok = false;
    const int row = name.mid(i).toInt(&ok);
    // Split cells carry names such as A1.1.2, whose rest is no plain number. Their width counts as
    // unknown, like the 0 outside a table.
    if (!ok || column <= 0 || row <= 0)
        return 0;
    Reference<css::beans::XPropertySet> tableProps = propsOf(table);
    const sal_Int32 tableWidth = getProp<sal_Int32>(tableProps, "Width");
    const sal_Int16 relSum = std::max<sal_Int16>(getProp<sal_Int16>(tableProps, "TableColumnRelativeSum"), 1);
    Reference<css::beans::XPropertySet> rowProps(table->getRows()->getByIndex(row - 1), UNO_QUERY_THROW);
    const auto seps = getProp<Sequence<css::text::TableColumnSeparator>>(rowProps, "TableColumnSeparators");
    // Separator positions are shares of relSum. Column n lies between separators n - 2 and n - 1,
    // with the table's edges, 0 and relSum, standing in at the ends. With separators 2500 and
    // 6000, relSum 10000 and a table 16000 wide, column 2 gets 3500 * 16000 / 10000 = 5600, less
    // its two border distances.
    const sal_Int32 left = column == 1 ? 0 : (column - 2 < seps.getLength() ? seps[column - 2].Position : relSum);
    const sal_Int32 right = column - 1 < seps.getLength() ? seps[column - 1].Position : relSum;
    Reference<css::beans::XPropertySet> cellProps = propsOf(cell);
    return sal_Int32(qint64(right - left) * tableWidth / relSum) - getProp<sal_Int32>(cellProps, "LeftBorderDistance")
        - getProp<sal_Int32>(cellProps, "RightBorderDistance");
}

// The picture's size drawn in its place: within the largest signature and the
// cell, in its own proportions.
css::awt::Size drawnSize(QSize pixels, sal_Int32 roomWidth)
{
    // The pixels give only the proportions, so a small picture is enlarged to fill the room. A
    // roomWidth of 0 or less means unknown and leaves MaxWidth as the limit. With maxW at 2000, a
    // picture of 400 by 100 becomes 2000 by 500; were MaxHeight 400, it would end as 1600 by 400.
    const qint64 w = std::max(1, pixels.width()), h = std::max(1, pixels.height());
    qint64 maxW = MaxWidth;
    if (roomWidth > 0)
        maxW = std::min<qint64>(maxW, roomWidth);
    qint64 width = maxW, height = width * h / w;
    if (height > MaxHeight) {
        height = MaxHeight;
        width = height * w / h;
    }
    // Whole-number division can bring a very flat or narrow picture down to 0, hence the least
    // size of 1.
    return css::awt::Size(sal_Int32(std::max<qint64>(width, 1)), sal_Int32(std::max<qint64>(height, 1)));
}

void removeWithin(LibreOfficeHost &host, const Reference<css::text::XTextRange> &range)
{
    Reference<css::text::XText> text = range->getText();
    // picturesWithin hands back a finished list, so removing pictures does not shift the index it
    // walks.
    for (const Reference<css::text::XTextContent> &picture : picturesWithin(host, range))
        text->removeTextContent(picture);
}

} // namespace

QStringList roles(LibreOfficeHost &host)
{
    return guarded(host, QStringLiteral("无法读取签名位置"), [&] {
        QStringList out;
        const Sequence<OUString> names = bookmarksOf(host)->getElementNames();
        for (const OUString &n : names) {
            const QString name = qs(n);
            // A bookmark named by the bare prefix has no role and is skipped.
            if (name.startsWith(PlacePrefix) && name.size() > PlacePrefix.size())
                out << name.mid(PlacePrefix.size());
        }
        out.sort();
        return out;
    });
}

void put(LibreOfficeHost &host, const QString &role, const QByteArray &png, QSize pixelSize, const QString &date)
{
    guarded(host, FailedMessage.arg(role), [&] {
        Reference<css::text::XTextContent> mark = bookmark(host, placeName(role));
        if (!mark.is())
            throw Error(QStringLiteral("表格中没有“%1”的签名位置。").arg(role));
        Reference<css::uno::XComponentContext> context = host.office()->context();
        // The picture is read before the document is changed, so one the office cannot read leaves
        // the place as it was.
        Sequence<sal_Int8> bytes(reinterpret_cast<const sal_Int8 *>(png.constData()), sal_Int32(png.size()));
        Reference<css::io::XInputStream> stream(css::io::SequenceInputStream::createStreamFromSequence(context, bytes), UNO_QUERY_THROW);
        Reference<css::graphic::XGraphicProvider> provider = css::graphic::GraphicProvider::create(context);
        Reference<css::graphic::XGraphic> graphic = provider->queryGraphic(props({prop("InputStream", css::uno::Any(stream))}));
        if (!graphic.is())
            throw Error(QStringLiteral("签名图片无法读取。"));

        Reference<css::text::XTextRange> anchor = mark->getAnchor();
        Reference<css::text::XText> text = anchor->getText();
        // Old pictures are found through the mark's range, so they go while it still stands; the
        // cursor then keeps the spot once the mark is removed.
        removeWithin(host, anchor);
        Reference<css::text::XTextCursor> cursor = text->createTextCursorByRange(anchor);
        // The mark goes before its text: emptied, the office would drop it.
        text->removeTextContent(mark);
        cursor->setString(OUString());

        Reference<css::lang::XMultiServiceFactory> factory(host.document(), UNO_QUERY_THROW);
        Reference<css::text::XTextContent> object(
            factory->createInstance(OUString("com.sun.star.text.TextGraphicObject")), UNO_QUERY_THROW);
        Reference<css::beans::XPropertySet> p = propsOf(object);
        setProp(p, "Graphic", graphic);
        // As a character the picture sits in the text and takes one position, which the goRight(1)
        // below relies on.
        setProp(p, "AnchorType", css::text::TextContentAnchorType_AS_CHARACTER);
        setProp(p, "VertOrient", css::text::VertOrientation::LINE_CENTER);
        const css::awt::Size size = drawnSize(pixelSize, cellWidth(asRange(cursor)));
        setProp(p, "Width", size.Width);
        setProp(p, "Height", size.Height);
        text->insertTextContent(asRange(cursor), object, false);
        // The place spans the picture's character, so taking the signature back finds it.
        Reference<css::text::XTextCursor> over = text->createTextCursorByRange(object->getAnchor());
        over->collapseToStart();
        over->goRight(1, true);
        mark = {};
        Reference<css::text::XTextContent> fresh(factory->createInstance(OUString("com.sun.star.text.Bookmark")), UNO_QUERY_THROW);
        Reference<css::container::XNamed>(fresh, UNO_QUERY_THROW)->setName(ou(placeName(role)));
        // true makes the mark span the cursor's range instead of standing at a point;
        // picturesWithin finds only pictures inside that span.
        text->insertTextContent(asRange(over), fresh, true);
    });
    // Written after the guarded part, so a failure here leaves the picture in place. An empty date
    // leaves an earlier date as it is.
    if (!date.isEmpty())
        host.SetBookmarkText(dateName(role), date, LibreOfficeHost::ReplaceMode);
}

// Gives the size put would draw, by the same cellWidth and drawnSize, without changing the
// document.
QSize drawnSize(LibreOfficeHost &host, const QString &role, QSize pixelSize)
{
    return guarded(host, FailedMessage.arg(role), [&] {
        Reference<css::text::XTextContent> mark = bookmark(host, placeName(role));
        if (!mark.is())
            throw Error(QStringLiteral("表格中没有“%1”的签名位置。").arg(role));
        const css::awt::Size size = drawnSize(pixelSize, cellWidth(mark->getAnchor()));
        return QSize(size.Width, size.Height);
    });
}

void clear(LibreOfficeHost &host, const QString &role)
{
    guarded(host, QStringLiteral("无法取消签名位置“%1”的签名").arg(role), [&] {
        Reference<css::text::XTextContent> mark = bookmark(host, placeName(role));
        // Leaves the lambda only: the date below is still emptied when the place is missing.
        if (!mark.is())
            return;
        Reference<css::text::XTextRange> anchor = mark->getAnchor();
        Reference<css::text::XText> text = anchor->getText();
        removeWithin(host, anchor);
        // The range is asked for anew now that the pictures are gone, and the cursor must exist
        // before the mark goes.
        Reference<css::text::XTextCursor> cursor = text->createTextCursorByRange(mark->getAnchor());
        text->removeTextContent(mark);
        cursor->setString(OUString());
        Reference<css::lang::XMultiServiceFactory> factory(host.document(), UNO_QUERY_THROW);
        Reference<css::text::XTextContent> fresh(factory->createInstance(OUString("com.sun.star.text.Bookmark")), UNO_QUERY_THROW);
        Reference<css::container::XNamed>(fresh, UNO_QUERY_THROW)->setName(ou(placeName(role)));
        // The place stays in the document, now empty and under its old name, so that put can find
        // it again.
        text->insertTextContent(asRange(cursor), fresh, true);
    });
    if (host.BookmarkExists(dateName(role)))
        host.SetBookmarkText(dateName(role), QString(), LibreOfficeHost::ReplaceMode);
}

int picturesIn(LibreOfficeHost &host, const QString &role)
{
    return guarded(host, QStringLiteral("无法读取签名位置"), [&] {
        Reference<css::text::XTextContent> mark = bookmark(host, placeName(role));
        return mark.is() ? int(picturesWithin(host, mark->getAnchor()).size()) : 0;
    });
}

} // namespace cf::signplaces

namespace cf {
int LibreOfficeHost::SignaturePictures(const QString &role) { return signplaces::picturesIn(*this, role); }
std::optional<QString> LibreOfficeHost::SignatureDateText(const QString &role)
{
    // No date place gives nullopt; a place with no date written gives an empty string.
    if (!BookmarkExists(signplaces::dateName(role)))
        return std::nullopt;
    return BookmarkText(signplaces::dateName(role));
}
// Clears each place that holds a picture and tells whether there was one. A date without a picture
// is left alone. The role names are collected first, so replacing bookmarks does not disturb the
// loop.
bool LibreOfficeHost::ClearSignaturePlaces()
{
    bool any = false;
    for (const QString &role : signplaces::roles(*this))
        if (signplaces::picturesIn(*this, role) > 0) {
            signplaces::clear(*this, role);
            any = true;
        }
    return any;
}
} // namespace cf
