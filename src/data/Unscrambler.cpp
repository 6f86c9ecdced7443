#include "data/Unscrambler.h"

#include "base/Error.h"

namespace cf {

namespace {
constexpr unsigned char KeyTable[8] = {0x5A, 0x13, 0xC7, 0x2E, 0x91, 0x6B, 0x3D, 0xE4};
}

QByteArray unscramble(const QString &hex)
{
    QByteArray out;
    const int pairs = int(hex.size() / 2);
    out.reserve(pairs);
    for (int i = 0; i < pairs; ++i) {
        bool ok = false;
        const QString pair = hex.mid(2 * i, 2);
        const uint value = pair.toUInt(&ok, 16);
        if (!ok || pair.startsWith(QLatin1Char('+')) || pair.startsWith(QLatin1Char('-')) || pair.contains(QLatin1Char(' ')))
            throw Error(QStringLiteral("'%1' is not a valid hexadecimal value").arg(pair));
        out.append(char(value ^ KeyTable[i % 8]));
    }
    return out;
}

QString scramble(const QByteArray &secret)
{
    QString out;
    for (int i = 0; i < secret.size(); ++i)
        out += QStringLiteral("%1").arg(uint(uchar(secret[i]) ^ KeyTable[i % 8]), 2, 16, QLatin1Char('0')).toUpper();
    return out;
}

} // namespace cf
