#pragma once

#include <QByteArray>
#include <QString>

namespace cf {

// Turns a stored string of hexadecimal digit pairs into the secret it hides:
// pair i, read as a byte, XOR entry (i mod 8) of the key table. A trailing
// unpaired digit is ignored; a pair that is not hexadecimal throws cf::Error.
QByteArray unscramble(const QString &hex);
// The inverse, for tools that write a new scrambled value into a setting.
QString scramble(const QByteArray &secret);

} // namespace cf
