#pragma once

#include <QString>
#include <QStringView>

namespace cf::text {

// Whether c reorders the text around it when shown (the Unicode bidi
// controls: embeddings, overrides, isolates and the direction marks).
bool isBidiControl(char32_t c);

// The text as a terminal may show it: control characters (C0, DEL, C1) and
// bidi controls become visible escapes ("\x1b", "\u202e"), so that a name from
// a received project can neither drive the terminal nor turn the line around.
QString visible(QStringView text);

// The text without bidi controls, for a name written to disk.
QString withoutBidi(QStringView text);

} // namespace cf::text
