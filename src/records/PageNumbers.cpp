/*
 * Embeds a digits-only font in a PDF and writes page numbers with it. The font is made once per
 * document and its handle is passed to each stamping call, which works out the position from the
 * page's crop box, rotation and digit width, registers the font in the page's resources, and adds
 * the drawing commands after the page's own content.
 */
#include "records/PageNumbers.h"

#include "base/Error.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <QFile>

#include <array>

namespace cf {

namespace {

// Fonts found on the systems we run on, with the advance of their digits (1/1000 em).
struct NumberFont
{
    const char *path;
    const char *name;
    int digitWidth;
};

// Tried in this order; the first file that can be read in full is used.
constexpr std::array<NumberFont, 4> Candidates {{
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/DejaVuSans", 636},
    {"/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf", "/LiberationSans", 556},
    {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", "/LiberationSans", 556},
    {"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", "/NotoSans", 572},
}};

constexpr double FontSize = 10.5;
constexpr double RightMargin = 42;  // points from the page's right edge as shown
constexpr double BottomMargin = 24; // and from its bottom edge

// Fixed notation with two decimals, because PDF syntax has no exponent form such as 1e-05.
std::string number(double v)
{
    return QByteArray::number(v, 'f', 2).toStdString();
}

} // namespace

NumberFontObject makeNumberFont(QPDF &pdf)
{
    for (const NumberFont &f : Candidates) {
        QFile file(QString::fromLatin1(f.path));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        if (bytes.isEmpty() || file.error() != QFileDevice::NoError)
            continue;
        QPDFObjectHandle program = QPDFObjectHandle::newStream(&pdf, bytes.toStdString());
        // The length of the font program before any compression, which a PDF must state for an
        // embedded TrueType font.
        program.getDict().replaceKey("/Length1", QPDFObjectHandle::newInteger(bytes.size()));
        QPDFObjectHandle descriptor = pdf.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /FontDescriptor /Flags 32 /FontBBox [-1021 -463 1793 1232] /ItalicAngle 0 /Ascent 928"
            " /Descent -236 /CapHeight 729 /StemV 80 >>"));
        descriptor.replaceKey("/FontName", QPDFObjectHandle::newName(f.name));
        descriptor.replaceKey("/FontFile2", program);
        std::vector<QPDFObjectHandle> widths;
        // Ten widths, one for each code from /FirstChar 48 ("0") to /LastChar 57 ("9"); the three
        // must change together.
        for (int i = 0; i < 10; ++i)
            widths.push_back(QPDFObjectHandle::newInteger(f.digitWidth));
        QPDFObjectHandle font = pdf.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /Font /Subtype /TrueType /FirstChar 48 /LastChar 57 /Encoding /WinAnsiEncoding >>"));
        font.replaceKey("/BaseFont", QPDFObjectHandle::newName(f.name));
        font.replaceKey("/Widths", QPDFObjectHandle::newArray(widths));
        font.replaceKey("/FontDescriptor", descriptor);
        return {font, f.digitWidth};
    }
    throw Error(QStringLiteral("系统中没有可用于页码的字体（如 DejaVu Sans）"));
}

void stampPageNumber(QPDF &pdf, QPDFObjectHandle pageObject, const NumberFontObject &font, int value)
{
    QPDFPageObjectHelper page(pageObject);
    const QPDFObjectHandle::Rectangle box = page.getCropBox(false, false).getArrayAsRectangle();
    int rotate = 0;
    QPDFObjectHandle r = page.getAttribute("/Rotate", false);
    // Brings any multiple of 90 into 0 to 270: -90 becomes 270, and 450 becomes 90. Adding 360 is
    // needed because % keeps the sign in C++.
    if (r.isInteger())
        rotate = ((int(r.getIntValue()) % 360) + 360) % 360;
    const double w = box.urx - box.llx, h = box.ury - box.lly;
    const std::string digits = std::to_string(value);
    // All digits are equally wide, so "123" in a font of width 636 takes 3 * 10.5 * 636 / 1000 =
    // 20.03 points.
    const double width = double(digits.size()) * FontSize * double(font.digitWidth) / 1000.0;
    // Where the number starts, measured from the bottom left of the page as shown.
    const double dx = (rotate == 90 || rotate == 270 ? h : w) - RightMargin - width, dy = BottomMargin;
    std::string matrix;
    switch (rotate) {
    case 90:
        // Turned by 90, the box's right edge is the shown bottom: the text runs up the box, dy is
        // taken from urx and dx counts from lly. The other cases follow the same way.
        matrix = "0 1 -1 0 " + number(box.urx - dy) + " " + number(box.lly + dx);
        break;
    case 180:
        matrix = "-1 0 0 -1 " + number(box.urx - dx) + " " + number(box.ury - dy);
        break;
    case 270:
        matrix = "0 -1 1 0 " + number(box.llx + dy) + " " + number(box.ury - dx);
        break;
    default:
        matrix = "1 0 0 1 " + number(box.llx + dx) + " " + number(box.lly + dy);
    }

    // With true, resources shared with other pages are copied for this page first, so the new font
    // entry stays with it.
    QPDFObjectHandle resources = page.getAttribute("/Resources", true);
    if (!resources.isDictionary()) {
        resources = QPDFObjectHandle::newDictionary();
        pageObject.replaceKey("/Resources", resources);
    }
    QPDFObjectHandle fonts = resources.getKey("/Font");
    if (!fonts.isDictionary()) {
        fonts = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/Font", fonts);
    } else if (fonts.isIndirect()) {
        // Shared with other pages of the record: this page gets its own copy.
        fonts = fonts.shallowCopy();
        resources.replaceKey("/Font", fonts);
    }
    fonts.replaceKey("/CFPageNo", font.font);
    // This q pairs with the Q that opens the stream added after the content, which restores the
    // graphics state before the number is drawn. The line break before that Q keeps it apart from
    // the content's last token.
    page.addPageContents(QPDFObjectHandle::newStream(&pdf, "q\n"), true);
    page.addPageContents(QPDFObjectHandle::newStream(&pdf, "\nQ\nq 0 g BT /CFPageNo " + number(FontSize) + " Tf " + matrix
                                                                + " Tm (" + digits + ") Tj ET Q\n"),
                         false);
}

} // namespace cf
