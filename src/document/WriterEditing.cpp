// The host's editing operations on the open document: bookmarks, inserted
// files, cells and tables, pictures, diagonal lines, enclosed characters.
#include "document/LibreOfficeHost.h"

#include "base/Error.h"
#include "document/EnclosedCharDialog.h"
#include "document/LibreOfficeHostImpl.h"

#include <com/sun/star/awt/FontStrikeout.hpp>
#include <com/sun/star/container/NoSuchElementException.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/document/XDocumentInsertable.hpp>
#include <com/sun/star/drawing/PointSequenceSequence.hpp>
#include <com/sun/star/drawing/XDrawPageSupplier.hpp>
#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/graphic/GraphicProvider.hpp>
#include <com/sun/star/graphic/XGraphic.hpp>
#include <com/sun/star/graphic/XGraphicProvider.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/style/BreakType.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/table/BorderLine2.hpp>
#include <com/sun/star/table/BorderLineStyle.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/text/ControlCharacter.hpp>
#include <com/sun/star/text/HoriOrientation.hpp>
#include <com/sun/star/text/RelOrientation.hpp>
#include <com/sun/star/text/TableColumnSeparator.hpp>
#include <com/sun/star/text/TextContentAnchorType.hpp>
#include <com/sun/star/text/VertOrientation.hpp>
#include <com/sun/star/text/WrapTextMode.hpp>
#include <com/sun/star/text/XParagraphCursor.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/util/XSearchable.hpp>
#include <com/sun/star/util/XSearchDescriptor.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/text/XTextRangeCompare.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <com/sun/star/text/XTextViewCursor.hpp>
#include <com/sun/star/view/XViewCursor.hpp>

#include <QFileInfo>
#include <QUuid>

#include <functional>
#include <optional>

namespace cf {

using namespace cf::uno;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace {

const QString NoCellMessage = QStringLiteral("请先把光标放在表格的单元格中。");

// Word cell names: "B3" is column 2, row 3.
bool splitCellName(const QString &name, int &column, int &row)
{
    int i = 0;
    column = -1;
    while (i < name.size() && name[i].isLetter()) {
        const QChar c = name[i];
        // The office counts A..Z, then a..z, then two letters.
        const int v = c.isUpper() ? c.unicode() - 'A' : 26 + c.unicode() - 'a';
        column = (column + 1) * 52 + v;
        ++i;
    }
    bool ok = false;
    row = name.mid(i).toInt(&ok);
    return ok && i > 0;
}

QString cellName(int column, int row) // both 0-based
{
    QString letters;
    int c = column;
    do {
        const int v = c % 52;
        letters.prepend(QChar(v < 26 ? 'A' + v : 'a' + v - 26));
        c = c / 52 - 1;
    } while (c >= 0);
    return letters + QString::number(row + 1);
}

} // namespace

// Tables of the body in the order they appear.
Reference<css::text::XTextTable> LibreOfficeHost::Impl::table(int n) const
{
    Reference<css::container::XEnumerationAccess> access(text()->getText(), UNO_QUERY_THROW);
    Reference<css::container::XEnumeration> e = access->createEnumeration();
    int seen = 0;
    while (e->hasMoreElements()) {
        Reference<css::lang::XServiceInfo> info(e->nextElement(), UNO_QUERY);
        if (info.is() && info->supportsService(OUString("com.sun.star.text.TextTable")) && ++seen == n)
            return Reference<css::text::XTextTable>(info, UNO_QUERY_THROW);
    }
    throw Error(QStringLiteral("文档中没有第 %1 个表格。").arg(n));
}

Reference<css::table::XCell> LibreOfficeHost::Impl::cell(int n, int row, int column) const
{
    if (row < 1 || column < 1)
        throw Error(QStringLiteral("表格 %1 没有第 %2 行第 %3 列的单元格。").arg(n).arg(row).arg(column));
    Reference<css::text::XTextTable> t = table(n);
    try {
        Reference<css::table::XCellRange> range(t, UNO_QUERY_THROW);
        return range->getCellByPosition(column - 1, row - 1);
    } catch (const css::uno::Exception &) {
        // Rows of a table with merged cells have their own cell counts.
        Reference<css::table::XCell> c = t->getCellByName(ou(cellName(column - 1, row - 1)));
        if (c.is())
            return c;
    }
    throw Error(QStringLiteral("表格 %1 没有第 %2 行第 %3 列的单元格。").arg(n).arg(row).arg(column));
}

void LibreOfficeHost::SetBookmarkText(const QString &bookmark, const QString &value, const QString &mode)
{
    requireDocument();
    if (mode != GetMarkMode && m_locked && BookmarkExists(bookmark))
        throw Error(QStringLiteral("文档已锁定，不能修改。"));
    if (mode != GetMarkMode && writeMarksInOffice({{bookmark, value}}))
        return;
    officeCall(m_office, QStringLiteral("无法写入书签 %1").arg(bookmark), [&] {
        const OUString name = ou(bookmark);
        css::uno::Any found;
        try {
            found = d->bookmarks()->getByName(name);
        } catch (const css::container::NoSuchElementException &) {
            return; // the form has no such field
        }
        Reference<css::text::XTextContent> mark(found, UNO_QUERY_THROW);
        Reference<css::text::XTextRange> anchor = mark->getAnchor();
        if (mode == GetMarkMode) {
            Reference<css::text::XTextViewCursor> vc = d->viewCursor();
            vc->gotoRange(anchor->getStart(), false);
            vc->gotoRange(anchor->getEnd(), true);
            return;
        }
        // Already holding that text: writing it again would only mark the
        // document changed, and a document the user just looked at must not
        // be stored back.
        const OUString current = anchor->getString();
        if (current == ou(value))
            return;
        // A bookmark over some text keeps spanning what replaces it; only a
        // collapsed one (or an empty value) needs a bookmark made anew, as
        // the new text would land beside the old mark.
        if (!value.isEmpty() && current.getLength() > 0) {
            anchor->setString(ou(value));
            return;
        }
        Reference<css::text::XText> text = anchor->getText();
        Reference<css::text::XTextCursor> cursor = text->createTextCursorByRange(anchor);
        cursor->setString(ou(value));
        text->removeTextContent(mark);
        Reference<css::text::XTextContent> fresh(
            d->factory()->createInstance(OUString("com.sun.star.text.Bookmark")), UNO_QUERY_THROW);
        Reference<css::container::XNamed>(fresh, UNO_QUERY_THROW)->setName(name);
        text->insertTextContent(asRange(cursor), fresh, true);
    });
}

QString LibreOfficeHost::BookmarkText(const QString &name)
{
    requireDocument();
    return officeCall(m_office, QStringLiteral("无法读取书签 %1").arg(name), [&] {
        Reference<css::container::XNameAccess> marks = d->bookmarks();
        if (!marks->hasByName(ou(name)))
            return QString();
        Reference<css::text::XTextContent> mark(marks->getByName(ou(name)), UNO_QUERY_THROW);
        return qs(mark->getAnchor()->getString());
    });
}

std::optional<QSet<QString>> LibreOfficeHost::BookmarkNames()
{
    requireDocument();
    if (d->loadedNames)
        return d->loadedNames;
    return officeCall(m_office, QStringLiteral("无法读取书签"),
                      [&] { return std::optional<QSet<QString>>(namesOf(d->bookmarks())); });
}

bool LibreOfficeHost::BookmarkExists(const QString &name)
{
    requireDocument();
    return officeCall(m_office, QStringLiteral("无法读取书签 %1").arg(name), [&] {
        return bool(d->bookmarks()->hasByName(ou(name)));
    });
}

// An empty paragraph at the body's end to insert at: the last one when it is
// empty, else a new one (added is then true).
static Reference<css::text::XTextCursor> emptyEnd(const Reference<css::text::XText> &body, bool &added)
{
    Reference<css::text::XTextCursor> cursor = body->createTextCursor();
    cursor->gotoEnd(false);
    added = !Reference<css::text::XParagraphCursor>(cursor, UNO_QUERY_THROW)->isStartOfParagraph();
    if (added)
        body->insertControlCharacter(asRange(cursor), css::text::ControlCharacter::PARAGRAPH_BREAK, false);
    return cursor;
}

// The body's paragraphs and tables, in order.
static std::vector<Reference<css::beans::XPropertySet>> bodyElements(const Reference<css::text::XText> &body)
{
    std::vector<Reference<css::beans::XPropertySet>> elements;
    Reference<css::container::XEnumeration> e
        = Reference<css::container::XEnumerationAccess>(body, UNO_QUERY_THROW)->createEnumeration();
    while (e->hasMoreElements())
        elements.emplace_back(e->nextElement(), UNO_QUERY);
    return elements;
}

// What was inserted into the empty paragraph at `at` (0-based among the
// body's elements) starts a page: a form put after a record prints on pages
// of its own, not from the middle of the record's last page. The paragraph
// inserted at stays before it, empty; one made for the insertion goes again.
static void startPageAfter(const Reference<css::text::XText> &body, size_t at, bool added)
{
    const std::vector<Reference<css::beans::XPropertySet>> elements = bodyElements(body);
    if (at + 1 >= elements.size())
        return;
    if (elements[at + 1].is())
        setProp(elements[at + 1], "BreakType", css::style::BreakType_PAGE_BEFORE);
    Reference<css::text::XTextRange> empty(elements[at], UNO_QUERY);
    if (added && empty.is() && empty->getString().isEmpty())
        Reference<css::lang::XComponent>(empty, UNO_QUERY_THROW)->dispose();
}

// As in Word, the bookmarks of an inserted file keep their names and a
// bookmark of the document by such a name goes, its text staying: a form
// inserted twice is filled in its new copy. The office would rename the
// inserted ones instead, in words of its own language, so the document's
// marks step aside under names nobody uses while the file goes in.
static void insertKeepingInsertedNames(const Reference<css::container::XNameAccess> &marks,
                                       const std::function<void()> &insert)
{
    const Sequence<OUString> names = marks->getElementNames();
    std::vector<std::pair<Reference<css::container::XNamed>, OUString>> aside;
    aside.reserve(size_t(names.getLength()));
    const QString prefix = QStringLiteral("_cf%1_").arg(QUuid::createUuid().toString(QUuid::Id128));
    for (const OUString &name : names) {
        Reference<css::container::XNamed> mark(marks->getByName(name), UNO_QUERY_THROW);
        mark->setName(ou(prefix + QString::number(aside.size())));
        aside.emplace_back(mark, name);
    }
    try {
        insert();
    } catch (...) {
        for (const auto &[mark, name] : aside)
            mark->setName(name);
        throw;
    }
    for (const auto &[mark, name] : aside) {
        if (!marks->hasByName(name)) {
            mark->setName(name);
            continue;
        }
        Reference<css::text::XTextContent> old(mark, UNO_QUERY_THROW);
        old->getAnchor()->getText()->removeTextContent(old);
    }
}

void LibreOfficeHost::InsertFile(const QString &path, int position)
{
    Q_UNUSED(position);
    requireEditable();
    if (!QFileInfo(path).isFile())
        throw Error(QStringLiteral("找不到文档：%1").arg(path));
    officeCall(m_office, QStringLiteral("无法插入文档 %1").arg(QFileInfo(path).fileName()), [&] {
        Reference<css::text::XText> body = d->text()->getText();
        bool added = false;
        Reference<css::text::XTextCursor> cursor = emptyEnd(body, added);
        const size_t at = bodyElements(body).size() - 1;
        insertKeepingInsertedNames(d->bookmarks(), [&] {
            Reference<css::document::XDocumentInsertable>(cursor, UNO_QUERY_THROW)
                ->insertDocumentFromURL(fileUrl(path), {});
        });
        d->loadedNames.reset();
        startPageAfter(body, at, added);
    });
}

void LibreOfficeHost::SeekFooter()
{
    requireDocument();
    officeCall(m_office, QStringLiteral("无法转到页脚"), [&] {
        Reference<css::text::XTextViewCursor> vc = d->viewCursor();
        const OUString styleName = getProp<OUString>(propsOf(vc), "PageStyleName");
        Reference<css::style::XStyleFamiliesSupplier> families(d->doc, UNO_QUERY_THROW);
        Reference<css::container::XNameAccess> pageStyles(
            families->getStyleFamilies()->getByName(OUString("PageStyles")), UNO_QUERY_THROW);
        Reference<css::beans::XPropertySet> style(pageStyles->getByName(styleName), UNO_QUERY_THROW);
        if (!getProp<bool>(style, "FooterIsOn")) {
            // Showing a footer the page does not have yet adds one, as Word does.
            if (m_locked)
                throw Error(QStringLiteral("文档已锁定，不能添加页脚。"));
            setProp(style, "FooterIsOn", true);
        }
        Reference<css::text::XText> footer = getProp<Reference<css::text::XText>>(style, "FooterText");
        if (!footer.is())
            throw Error(QStringLiteral("本页没有页脚。"));
        vc->gotoRange(footer->getStart(), false);
    });
}

void LibreOfficeHost::InsertAfter(const QString &text)
{
    requireEditable();
    officeCall(m_office, QStringLiteral("无法插入文字"), [&] {
        Reference<css::text::XTextViewCursor> vc = d->viewCursor();
        Reference<css::text::XText> where = vc->getText();
        Reference<css::text::XTextRange> start = vc->getStart();
        Reference<css::text::XTextCursor> cursor = where->createTextCursorByRange(vc->getEnd());
        where->insertString(asRange(cursor), ou(text), true);
        // As in Word the selection grows over the inserted text.
        vc->gotoRange(start, false);
        vc->gotoRange(cursor->getEnd(), true);
    });
}

void LibreOfficeHost::SetDoubleStrikeThrough(bool on)
{
    requireEditable();
    officeCall(m_office, QStringLiteral("无法设置删除线"), [&] {
        setProp(propsOf(d->viewCursor()), "CharStrikeout",
                sal_Int16(on ? css::awt::FontStrikeout::DOUBLE : css::awt::FontStrikeout::NONE));
    });
}

void LibreOfficeHost::MoveDown()
{
    requireDocument();
    officeCall(m_office, QStringLiteral("无法移动光标"), [&] { Reference<css::view::XViewCursor>(d->viewCursor(), UNO_QUERY_THROW)->goDown(1, false); });
}

static void moveCell(LibreOfficeHost::Impl &d, int step)
{
    Reference<css::text::XTextViewCursor> vc = d.viewCursor();
    Reference<css::beans::XPropertySet> at = propsOf(vc);
    Reference<css::text::XTextTable> table = getProp<Reference<css::text::XTextTable>>(at, "TextTable");
    Reference<css::table::XCell> cell = getProp<Reference<css::table::XCell>>(at, "Cell");
    if (!table.is() || !cell.is())
        throw Error(NoCellMessage);
    const OUString current = getProp<OUString>(propsOf(cell), "CellName");
    const Sequence<OUString> names = table->getCellNames();
    sal_Int32 index = -1;
    for (sal_Int32 i = 0; i < names.getLength(); ++i)
        if (names[i] == current)
            index = i;
    const sal_Int32 next = index + step;
    if (index < 0 || next < 0 || next >= names.getLength())
        return; // Word stays put at either end of the table
    Reference<css::text::XText> target(table->getCellByName(names[next]), UNO_QUERY_THROW);
    // The whole cell content is selected, as a move by cell does in Word.
    vc->gotoRange(target->getStart(), false);
    vc->gotoRange(target->getEnd(), true);
}

void LibreOfficeHost::MoveLeftCell()
{
    requireDocument();
    officeCall(m_office, QStringLiteral("无法移动到左边的单元格"), [&] { moveCell(*d, -1); });
}

void LibreOfficeHost::MoveRightCell()
{
    requireDocument();
    officeCall(m_office, QStringLiteral("无法移动到右边的单元格"), [&] { moveCell(*d, +1); });
}

int LibreOfficeHost::SelectionTablesCount()
{
    requireDocument();
    return officeCall(m_office, QStringLiteral("无法读取选定内容"), [&] {
        Reference<css::text::XTextViewCursor> vc = d->viewCursor();
        if (getProp<Reference<css::text::XTextTable>>(propsOf(vc), "TextTable").is())
            return 1;
        if (vc->isCollapsed())
            return 0;
        // A selection in the body over whole tables: count those it covers.
        Reference<css::text::XText> body = d->text()->getText();
        Reference<css::text::XTextRangeCompare> compare(body, UNO_QUERY_THROW);
        Reference<css::container::XEnumeration> e
            = Reference<css::container::XEnumerationAccess>(body, UNO_QUERY_THROW)->createEnumeration();
        int count = 0;
        while (e->hasMoreElements()) {
            Reference<css::lang::XServiceInfo> info(e->nextElement(), UNO_QUERY);
            if (!info.is() || !info->supportsService(OUString("com.sun.star.text.TextTable")))
                continue;
            try {
                Reference<css::text::XTextRange> range
                    = Reference<css::text::XTextContent>(info, UNO_QUERY_THROW)->getAnchor();
                // compareRegionStarts(a, b) > 0 when a starts before b.
                if (compare->compareRegionStarts(range, vc->getEnd()) >= 0
                    && compare->compareRegionEnds(vc->getStart(), range) >= 0)
                    ++count;
            } catch (const css::lang::IllegalArgumentException &) {
            }
        }
        return count;
    });
}

void LibreOfficeHost::SetTableCellText(int table, int row, int column, const QString &text)
{
    requireEditable();
    officeCall(m_office, QStringLiteral("无法写入表格"), [&] {
        Reference<css::text::XText>(d->cell(table, row, column), UNO_QUERY_THROW)->setString(ou(text));
    });
}

QString LibreOfficeHost::TableCellText(int table, int row, int column)
{
    requireDocument();
    return officeCall(m_office, QStringLiteral("无法读取表格"), [&] {
        return qs(Reference<css::text::XText>(d->cell(table, row, column), UNO_QUERY_THROW)->getString());
    });
}

// The column and row (0-based) of a cell named as in a table without merged
// or split cells ("B3"); false for any other name.
static bool cellPosition(const OUString &name, sal_Int32 &column, sal_Int32 &row)
{
    sal_Int32 i = 0, c = 0, r = 0;
    for (; i < name.getLength(); ++i) {
        const sal_Unicode ch = name[i];
        if (ch >= 'A' && ch <= 'Z')
            c = c * 52 + (ch - 'A') + 1;
        else if (ch >= 'a' && ch <= 'z')
            c = c * 52 + (ch - 'a') + 27;
        else
            break;
    }
    if (i == 0 || i == name.getLength())
        return false;
    for (; i < name.getLength(); ++i) {
        if (name[i] < '0' || name[i] > '9' || r > 100000)
            return false;
        r = r * 10 + (name[i] - '0');
    }
    if (r < 1)
        return false;
    column = c - 1;
    row = r - 1;
    return true;
}

// The rows written in one call over the cell range they fill, which is what
// the cursor's cell-by-cell path gives in a plain grid whose target cells are
// empty. False, with nothing written, in any other table.
static bool fillTableAt(LibreOfficeHost::Impl &d, const QString &bookmark, const std::vector<QStringList> &rows)
{
    const OUString name = ou(bookmark);
    if (d.loadedNames ? !d.loadedNames->contains(bookmark) : !d.bookmarks()->hasByName(name))
        return false;
    const qsizetype width = rows.empty() ? 0 : rows.front().size();
    for (const QStringList &cells : rows)
        if (cells.size() != width)
            return false;
    Reference<css::text::XTextContent> mark(d.bookmarks()->getByName(name), UNO_QUERY_THROW);
    const Reference<css::beans::XPropertySet> at = propsOf(mark->getAnchor());
    const Reference<css::text::XTextTable> table = getProp<Reference<css::text::XTextTable>>(at, "TextTable");
    const Reference<css::table::XCell> cell = getProp<Reference<css::table::XCell>>(at, "Cell");
    if (!table.is() || !cell.is())
        return false;
    if (width == 0)
        return true;
    sal_Int32 column = 0, row = 0;
    if (!cellPosition(getProp<OUString>(propsOf(cell), "CellName"), column, row))
        return false;
    // Merged or split cells: the cursor's moves follow another order.
    const sal_Int32 rowCount = table->getRows()->getCount();
    const sal_Int32 columnCount = table->getColumns()->getCount();
    if (table->getCellNames().getLength() != rowCount * columnCount || column + width > columnCount)
        return false;
    const sal_Int32 count = sal_Int32(std::min<qint64>(qint64(rows.size()), rowCount - row));
    if (count <= 0)
        return true;
    const Reference<css::sheet::XCellRangeData> range(
        Reference<css::table::XCellRange>(table, UNO_QUERY_THROW)
            ->getCellRangeByPosition(column, row, column + sal_Int32(width) - 1, row + count - 1),
        UNO_QUERY_THROW);
    // Text already there would be kept before what the cursor types.
    for (const Sequence<css::uno::Any> &cells : range->getDataArray())
        for (const css::uno::Any &value : cells) {
            OUString text;
            if (value.hasValue() && !((value >>= text) && text.isEmpty()))
                return false;
        }
    Sequence<Sequence<css::uno::Any>> data(count);
    for (sal_Int32 r = 0; r < count; ++r) {
        Sequence<css::uno::Any> cells(static_cast<sal_Int32>(width));
        for (sal_Int32 c = 0; c < sal_Int32(width); ++c)
            cells.getArray()[c] <<= ou(rows[size_t(r)][c]);
        data.getArray()[r] = cells;
    }
    range->setDataArray(data);
    return true;
}

void LibreOfficeHost::FillTableAtBookmark(const QString &bookmark, const std::vector<QStringList> &rows)
{
    requireEditable();
    if (!officeCall(m_office, QStringLiteral("无法写入表格"), [&] { return fillTableAt(*d, bookmark, rows); }))
        DocumentHost::FillTableAtBookmark(bookmark, rows);
}

static Reference<css::graphic::XGraphic> loadGraphic(OfficeProcess *office, const QString &file)
{
    if (!QFileInfo(file).isFile())
        throw Error(QStringLiteral("找不到图片文件：%1").arg(file));
    Reference<css::graphic::XGraphicProvider> provider = css::graphic::GraphicProvider::create(office->context());
    Reference<css::graphic::XGraphic> graphic
        = provider->queryGraphic(props({prop("URL", Any(fileUrl(file)))}));
    if (!graphic.is())
        throw Error(QStringLiteral("无法读取图片文件：%1").arg(file));
    return graphic;
}

// A picture over the text where it is put: its left edge at the character,
// centred on the character's height. Offsets from the character and its line
// (taken downwards from the line's top, upwards for positive values), with the
// picture inside the table cell it is put in: a Word file keeps all of these,
// while the office's default (centred in the paragraph) comes back from a
// Word file centred on the page.
static void placeOnLine(const Reference<css::beans::XPropertySet> &p, const css::awt::Size &size, float charPoints)
{
    const sal_Int32 charHeight = sal_Int32(charPoints * 2540 / 72);
    setProp(p, "HoriOrient", css::text::HoriOrientation::NONE);
    setProp(p, "HoriOrientRelation", css::text::RelOrientation::CHAR);
    setProp(p, "HoriOrientPosition", sal_Int32(0));
    setProp(p, "VertOrient", css::text::VertOrientation::NONE);
    setProp(p, "VertOrientRelation", css::text::RelOrientation::TEXT_LINE);
    setProp(p, "VertOrientPosition", sal_Int32((size.Height - charHeight) / 2));
    setProp(p, "IsFollowingTextFlow", true);
}

// The room a picture at the cursor has: its table cell's text width, or the
// page's text width and height (1/100 mm). Zero where it cannot be told.
static css::awt::Size roomAt(LibreOfficeHost::Impl &d, const Reference<css::text::XTextCursor> &at)
{
    Reference<css::beans::XPropertySet> p = propsOf(at);
    Reference<css::beans::XPropertySet> page(
        Reference<css::container::XNameAccess>(
            Reference<css::style::XStyleFamiliesSupplier>(d.doc, UNO_QUERY_THROW)->getStyleFamilies()->getByName(
                OUString("PageStyles")),
            UNO_QUERY_THROW)
            ->getByName(getProp<OUString>(p, "PageStyleName")),
        UNO_QUERY_THROW);
    css::awt::Size room(getProp<sal_Int32>(page, "Width") - getProp<sal_Int32>(page, "LeftMargin")
                            - getProp<sal_Int32>(page, "RightMargin"),
                        getProp<sal_Int32>(page, "Height") - getProp<sal_Int32>(page, "TopMargin")
                            - getProp<sal_Int32>(page, "BottomMargin"));
    // Header and footer take their height from the body's.
    for (const auto &[on, height] : {std::pair {"HeaderIsOn", "HeaderHeight"}, std::pair {"FooterIsOn", "FooterHeight"}})
        if (getProp<bool>(page, on))
            room.Height -= getProp<sal_Int32>(page, height);
    Reference<css::text::XTextTable> table = getProp<Reference<css::text::XTextTable>>(p, "TextTable");
    Reference<css::table::XCell> cell = getProp<Reference<css::table::XCell>>(p, "Cell");
    int column = 0, row = 0;
    if (!table.is() || !cell.is() || !splitCellName(qs(getProp<OUString>(propsOf(cell), "CellName")), column, row))
        return room;
    // Within the row's column separators, as a share of the table's width.
    Reference<css::beans::XPropertySet> tableProps = propsOf(table);
    const sal_Int32 tableWidth = getProp<sal_Int32>(tableProps, "Width");
    const sal_Int16 relSum = qMax<sal_Int16>(getProp<sal_Int16>(tableProps, "TableColumnRelativeSum"), 1);
    Reference<css::beans::XPropertySet> rowProps(table->getRows()->getByIndex(row - 1), UNO_QUERY_THROW);
    const auto seps = getProp<Sequence<css::text::TableColumnSeparator>>(rowProps, "TableColumnSeparators");
    const sal_Int32 left = column == 0 ? 0 : (column - 1 < seps.getLength() ? seps[column - 1].Position : relSum);
    const sal_Int32 right = column < seps.getLength() ? seps[column].Position : relSum;
    Reference<css::beans::XPropertySet> cellProps = propsOf(cell);
    room.Width = sal_Int32(qint64(right - left) * tableWidth / relSum) - getProp<sal_Int32>(cellProps, "LeftBorderDistance")
        - getProp<sal_Int32>(cellProps, "RightBorderDistance");
    return room;
}

// A picture shrunk, in its proportions, to fit the room; never enlarged.
static css::awt::Size fitted(css::awt::Size size, const css::awt::Size &room)
{
    if (room.Width > 0 && size.Width > room.Width) {
        size.Height = sal_Int32(qint64(size.Height) * room.Width / size.Width);
        size.Width = room.Width;
    }
    if (room.Height > 0 && size.Height > room.Height) {
        size.Width = sal_Int32(qint64(size.Width) * room.Height / size.Height);
        size.Height = room.Height;
    }
    return size;
}

static void insertPicture(LibreOfficeHost::Impl &d, OfficeProcess *office, const QString &file, bool behind)
{
    Reference<css::graphic::XGraphic> graphic = loadGraphic(office, file);
    Reference<css::beans::XPropertySet> info(graphic, UNO_QUERY_THROW);
    css::awt::Size size = getProp<css::awt::Size>(info, "Size100thMM");
    if (size.Width <= 0 || size.Height <= 0) {
        const css::awt::Size px = getProp<css::awt::Size>(info, "SizePixel");
        size = css::awt::Size(px.Width * 2540 / 96, px.Height * 2540 / 96);
    }
    Reference<css::text::XTextContent> object(
        d.factory()->createInstance(OUString("com.sun.star.text.TextGraphicObject")), UNO_QUERY_THROW);
    Reference<css::beans::XPropertySet> p = propsOf(object);
    setProp(p, "Graphic", graphic);
    setProp(p, "AnchorType", behind ? css::text::TextContentAnchorType_AT_CHARACTER
                                    : css::text::TextContentAnchorType_AS_CHARACTER);
    if (behind) {
        setProp(p, "Surround", css::text::WrapTextMode_THROUGH);
        setProp(p, "Opaque", false);
    }
    setProp(p, "Width", size.Width);
    setProp(p, "Height", size.Height);
    Reference<css::text::XTextViewCursor> vc = d.viewCursor();
    Reference<css::text::XText> text = vc->getText();
    Reference<css::text::XTextCursor> at = text->createTextCursorByRange(vc->getStart());
    if (behind) {
        placeOnLine(p, size, getProp<float>(propsOf(at), "CharHeight"));
    } else {
        // A picture in the text is cut off by its cell or page where it is larger.
        const css::awt::Size fit = fitted(size, roomAt(d, at));
        setProp(p, "Width", fit.Width);
        setProp(p, "Height", fit.Height);
    }
    text->insertTextContent(asRange(at), object, false);
}

void LibreOfficeHost::AddInlinePicture(const QString &file)
{
    requireEditable();
    officeCall(m_office, QStringLiteral("无法插入图片"), [&] { insertPicture(*d, m_office, file, false); });
}

void LibreOfficeHost::AddPictureBehindText(const QString &file)
{
    requireEditable();
    officeCall(m_office, QStringLiteral("无法插入图片"), [&] { insertPicture(*d, m_office, file, true); });
}

// ---------------------------------------------------------------------------

QString LibreOfficeHost::diagonalShapeName(const QString &cell, Diagonal which)
{
    return QStringLiteral("CFDiagonal%1_%2").arg(which == DiagonalDown ? QStringLiteral("Down") : QStringLiteral("Up"), cell);
}

namespace {

// Top edge of a cell in layout coordinates (1/100 mm from the document's top).
sal_Int32 cellTop(const Reference<css::text::XTextViewCursor> &vc, const Reference<css::table::XCell> &cell)
{
    Reference<css::beans::XPropertySet> p = propsOf(cell);
    const sal_Int16 orient = getProp<sal_Int16>(p, "VertOrient");
    if (orient != 0)
        setProp(p, "VertOrient", sal_Int16(0)); // measure with the text at the top
    Reference<css::text::XText> text(cell, UNO_QUERY_THROW);
    vc->gotoRange(text->getStart(), false);
    Reference<css::beans::XPropertySet> para = propsOf(vc);
    const sal_Int32 y = vc->getPosition().Y - getProp<sal_Int32>(para, "ParaTopMargin")
        - getProp<sal_Int32>(p, "TopBorderDistance");
    if (orient != 0)
        setProp(p, "VertOrient", orient);
    return y;
}

} // namespace

void LibreOfficeHost::SetCellDiagonal(Diagonal which, bool on)
{
    requireEditable();
    officeCall(m_office, on ? QStringLiteral("无法画斜线") : QStringLiteral("无法抹去斜线"), [&] {
        Reference<css::text::XTextViewCursor> vc = d->viewCursor();
        Reference<css::beans::XPropertySet> at = propsOf(vc);
        Reference<css::text::XTextTable> table = getProp<Reference<css::text::XTextTable>>(at, "TextTable");
        Reference<css::table::XCell> cell = getProp<Reference<css::table::XCell>>(at, "Cell");
        if (!table.is() || !cell.is())
            throw Error(NoCellMessage);
        const QString name = qs(getProp<OUString>(propsOf(cell), "CellName"));
        const OUString shapeName = ou(diagonalShapeName(name, which));

        Reference<css::drawing::XShapes> page(
            Reference<css::drawing::XDrawPageSupplier>(d->doc, UNO_QUERY_THROW)->getDrawPage(), UNO_QUERY_THROW);
        // One line per cell and direction: drawing again replaces ours, removing
        // touches nothing else.
        // Ours are known by name and by the cell they are anchored in (tables
        // have no stable names in Word files).
        for (sal_Int32 i = page->getCount() - 1; i >= 0; --i) {
            Reference<css::container::XNamed> shape(page->getByIndex(i), UNO_QUERY);
            if (!shape.is() || shape->getName() != shapeName)
                continue;
            Reference<css::text::XTextContent> content(shape, UNO_QUERY);
            if (!content.is())
                continue;
            Reference<css::text::XTextRange> anchor = content->getAnchor();
            if (!anchor.is())
                continue;
            Reference<css::beans::XPropertySet> where
                = propsOf(anchor->getText()->createTextCursorByRange(anchor));
            if (getProp<Reference<css::text::XTextTable>>(where, "TextTable") == table)
                page->remove(Reference<css::drawing::XShape>(shape, UNO_QUERY_THROW));
        }
        if (!on)
            return;

        // Geometry of the cell: width from the row's column separators, height
        // from the laid-out tops of this row and the next.
        int column = 0, row = 0;
        if (!splitCellName(name, column, row))
            throw Error(NoCellMessage);
        Reference<css::text::XTextRange> selStart = vc->getStart(), selEnd = vc->getEnd();
        Reference<css::beans::XPropertySet> tableProps = propsOf(table);
        const sal_Int32 tableWidth = getProp<sal_Int32>(tableProps, "Width");
        const sal_Int16 relSum = getProp<sal_Int16>(tableProps, "TableColumnRelativeSum");
        Reference<css::beans::XPropertySet> rowProps(table->getRows()->getByIndex(row - 1), UNO_QUERY_THROW);
        const auto seps = getProp<Sequence<css::text::TableColumnSeparator>>(rowProps, "TableColumnSeparators");
        const sal_Int32 left = column == 0 ? 0 : (column - 1 < seps.getLength() ? seps[column - 1].Position : relSum);
        const sal_Int32 right = column < seps.getLength() ? seps[column].Position : relSum;
        const sal_Int32 width = sal_Int32(qint64(right - left) * tableWidth / qMax<sal_Int32>(relSum, 1));

        Reference<css::text::XText> cellText(cell, UNO_QUERY_THROW);
        vc->gotoRange(cellText->getStart(), false);
        const sal_Int32 paraTop = vc->getPosition().Y - getProp<sal_Int32>(propsOf(vc), "ParaTopMargin");
        const sal_Int32 paraLeft = getProp<sal_Int32>(propsOf(vc), "ParaLeftMargin");
        const sal_Int32 top = cellTop(vc, cell);
        sal_Int32 height = getProp<sal_Int32>(rowProps, "Height");
        Reference<css::table::XCell> below = table->getCellByName(ou(cellName(column, row)));
        if (below.is()) {
            height = cellTop(vc, below) - top;
        } else if (getProp<bool>(rowProps, "IsAutoHeight")) {
            // Last row: up to the end of its tallest content.
            sal_Int32 bottom = top + height;
            const Sequence<OUString> names = table->getCellNames();
            for (const OUString &n : names) {
                int c = 0, r = 0;
                if (!splitCellName(qs(n), c, r) || r != row)
                    continue;
                Reference<css::text::XText> t(table->getCellByName(n), UNO_QUERY_THROW);
                vc->gotoRange(t->getEnd(), false);
                const sal_Int32 lineBottom = vc->getPosition().Y
                    + sal_Int32(getProp<float>(propsOf(vc), "CharHeight") * 2540 / 72 * 1.2)
                    + getProp<sal_Int32>(propsOf(t), "BottomBorderDistance");
                bottom = qMax(bottom, lineBottom);
            }
            height = bottom - top;
        }
        vc->gotoRange(selStart, false);
        vc->gotoRange(selEnd, true);

        const sal_Int32 leftDistance = getProp<sal_Int32>(propsOf(cell), "LeftBorderDistance");
        Reference<css::drawing::XShape> line(
            d->factory()->createInstance(OUString("com.sun.star.drawing.LineShape")), UNO_QUERY_THROW);
        Reference<css::beans::XPropertySet> lp = propsOf(line);
        setProp(lp, "AnchorType", css::text::TextContentAnchorType_AT_CHARACTER);
        Reference<css::text::XTextCursor> anchor = cellText->createTextCursorByRange(cellText->getStart());
        cellText->insertTextContent(asRange(anchor), Reference<css::text::XTextContent>(line, UNO_QUERY_THROW), false);
        Sequence<css::awt::Point> points(2);
        points.getArray()[0] = which == DiagonalDown ? css::awt::Point(0, 0) : css::awt::Point(0, height);
        points.getArray()[1] = which == DiagonalDown ? css::awt::Point(width, height) : css::awt::Point(width, 0);
        css::drawing::PointSequenceSequence polygon(1);
        polygon.getArray()[0] = points;
        setProp(lp, "PolyPolygon", polygon);
        setProp(lp, "Surround", css::text::WrapTextMode_THROUGH);
        setProp(lp, "Opaque", true);
        setProp(lp, "IsFollowingTextFlow", true);
        setProp(lp, "HoriOrient", sal_Int16(0));
        setProp(lp, "HoriOrientRelation", css::text::RelOrientation::FRAME);
        setProp(lp, "HoriOrientPosition", -(leftDistance + paraLeft));
        setProp(lp, "VertOrient", sal_Int16(0));
        setProp(lp, "VertOrientRelation", css::text::RelOrientation::FRAME);
        setProp(lp, "VertOrientPosition", top - paraTop);
        setProp(lp, "LineColor", sal_Int32(0));
        setProp(lp, "LineWidth", sal_Int32(18));
        Reference<css::container::XNamed>(line, UNO_QUERY_THROW)->setName(shapeName);
    });
}

// ---------------------------------------------------------------------------

// The selection as a cursor of the text it lies in: the view cursor's own text
// is empty, and setting it does nothing, while the selection is in a table.
static Reference<css::text::XTextCursor> selectionCursor(const Reference<css::text::XTextViewCursor> &vc)
{
    Reference<css::text::XTextCursor> c = vc->getText()->createTextCursorByRange(vc->getStart());
    if (vc->isCollapsed())
        c->goRight(1, true);
    else
        c->gotoRange(vc->getEnd(), true);
    return c;
}

bool LibreOfficeHost::SelectText(const QString &text, int occurrence)
{
    requireDocument();
    if (text.isEmpty() || occurrence < 0)
        return false;
    return officeCall(m_office, QStringLiteral("无法查找"), [&] {
        Reference<css::util::XSearchable> searchable(d->model, UNO_QUERY_THROW);
        Reference<css::util::XSearchDescriptor> what = searchable->createSearchDescriptor();
        what->setSearchString(ou(text));
        setProp(propsOf(what), "SearchCaseSensitive", false);
        Reference<css::text::XTextRange> found(searchable->findFirst(what), UNO_QUERY);
        for (int n = 0; found.is() && n < occurrence; ++n)
            found.set(searchable->findNext(Reference<css::uno::XInterface>(found->getEnd(), UNO_QUERY_THROW), what), UNO_QUERY);
        if (!found.is())
            return false;
        Reference<css::text::XTextViewCursor> vc = d->viewCursor();
        vc->gotoRange(found->getStart(), false);
        vc->gotoRange(found->getEnd(), true);
        return true;
    });
}

QString LibreOfficeHost::SelectionText()
{
    requireDocument();
    return officeCall(m_office, QStringLiteral("无法读取选定内容"), [&] {
        return qs(selectionCursor(d->viewCursor())->getString());
    });
}

void LibreOfficeHost::EncloseSelection(EncloseStyle style)
{
    requireEditable();
    officeCall(m_office, QStringLiteral("无法设置带圈文字"), [&] {
        Reference<css::text::XTextViewCursor> vc = d->viewCursor();
        Reference<css::text::XTextCursor> selection = selectionCursor(vc);
        const QString text = qs(selection->getString());
        if (text.isEmpty())
            throw Error(QStringLiteral("请先选定要加圈的文字。"));
        const QString circled = enclosedForm(text);
        if (style == EncloseStyle::Circled && !circled.isEmpty()) {
            selection->setString(ou(circled));
        } else {
            css::table::BorderLine2 line;
            line.Color = 0;
            line.LineStyle = css::table::BorderLineStyle::SOLID;
            line.LineWidth = 18;
            line.OuterLineWidth = 18;
            Reference<css::beans::XPropertySet> p = propsOf(selection);
            for (const char *side : {"CharTopBorder", "CharBottomBorder", "CharLeftBorder", "CharRightBorder"})
                setProp(p, side, line);
            setProp(p, "CharBorderDistance", sal_Int32(35));
        }
        // The enclosed text stays selected.
        vc->gotoRange(selection->getStart(), false);
        vc->gotoRange(selection->getEnd(), true);
    });
}

} // namespace cf
