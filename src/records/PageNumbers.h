#pragma once

#include <qpdf/QPDFObjectHandle.hh>

#include <QString>

class QPDF;

namespace cf {

// The font of stamped page numbers: an outline font embedded once in the
// document (an archive's PDF/A takes no font it does not carry), digits only.
// Throws cf::Error when the system has none of the fonts it looks for.
struct NumberFontObject
{
    QPDFObjectHandle font;
    int digitWidth = 0; // advance of a digit, 1/1000 em
};
NumberFontObject makeNumberFont(QPDF &pdf);

// Draws number at the bottom right of page, over what the page shows, upright
// as a viewer shows the page (its /Rotate taken into account). The page's
// own content is left as it is, wrapped so that nothing it leaves set moves the number.
void stampPageNumber(QPDF &pdf, QPDFObjectHandle page, const NumberFontObject &font, int number);

} // namespace cf
