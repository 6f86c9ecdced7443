#include "base/Gbk.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace cf::gbk {

QByteArray encode(const QString &text)
{
    // GB18030 is the superset of GBK: characters GBK lacks still round-trip.
    QStringEncoder encoder("GB18030");
    return encoder.encode(text);
}

QString decode(const QByteArray &bytes)
{
    QStringDecoder decoder("GB18030");
    return decoder.decode(bytes);
}

QString decodeText(const QByteArray &bytes)
{
    QByteArrayView text(bytes);
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(text);
    if (!utf8.hasError())
        return decoded;
    return decode(bytes);
}

int byteLength(const QString &text)
{
    return int(encode(text).size());
}

QString leftBytes(const QString &text, int maxBytes)
{
    if (maxBytes <= 0)
        return {};
    // No character takes more than four bytes: a text that short fits whole.
    if (text.size() <= maxBytes / 4)
        return text;
    // One converter for the whole walk (opening one costs more than a
    // character); a stray surrogate is weighed by a fresh one, as alone.
    QStringEncoder encoder("GB18030");
    int used = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size();
        const qsizetype len = pair ? 2 : 1;
        const QStringView ch = QStringView(text).mid(i, len);
        int bytes = 1;
        if (ch.front().unicode() >= 0x80) {
            const bool whole = pair ? ch.back().isLowSurrogate() : !ch.front().isSurrogate();
            bytes = whole ? int(QByteArray(encoder.encode(ch)).size()) : int(encode(ch.toString()).size());
        }
        if (used + bytes > maxBytes)
            break;
        used += bytes;
        i += len;
    }
    return text.left(i);
}

QString chopBytes(const QString &text, int n)
{
    return leftBytes(text, byteLength(text) - n);
}

QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    for (QByteArray line : file.readAll().split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            lines << decode(line);
    }
    return lines;
}

} // namespace cf::gbk
