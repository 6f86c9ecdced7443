/*
 * Screens text one UTF-16 unit at a time for control characters and bidi controls: visible()
 * writes both as escapes, while withoutBidi() drops the bidi controls and keeps the rest.
 */
#include "base/VisibleText.h"

namespace cf::text {

bool isBidiControl(char32_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E)
           || (c >= 0x2066 && c <= 0x2069);
}

namespace {

bool isControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

} // namespace

QString visible(QStringView text)
{
    bool plain = true;
    for (const QChar c : text)
        if (isControl(c.unicode()) || isBidiControl(c.unicode())) {
            plain = false;
            break;
        }
    if (plain)
        return text.toString();
    QString out;
    out.reserve(text.size() + 8);
    // Every character escaped here is in the basic plane: surrogates pass as they are.
    for (const QChar ch : text) {
        const char32_t c = ch.unicode();
        if (isControl(c))
            out += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
        else if (isBidiControl(c))
            out += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
        else
            out += ch;
    }
    return out;
}

QString withoutBidi(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (!isBidiControl(c.unicode()))
            out += c;
    return out;
}

} // namespace cf::text
