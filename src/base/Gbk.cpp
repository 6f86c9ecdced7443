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
    QString result;
    int used = 0;
    for (int i = 0; i < text.size();) {
        const int len = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString ch = text.mid(i, len);
        const int bytes = int(encode(ch).size());
        if (used + bytes > maxBytes)
            break;
        result += ch;
        used += bytes;
        i += len;
    }
    return result;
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
