#include "data/Inflate.h"

#include "base/Error.h"
#include "base/DiskSpace.h"
#include "base/Texts.h"

#include <QFile>

#include <zlib.h>

namespace cf {

bool inflateToFile(const QByteArray &stream, const QString &path, qint64 maxBytes)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Error(disk::writeFailure(path));

    z_stream zs {};
    if (inflateInit(&zs) != Z_OK)
        return false;
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(stream.constData()));
    zs.avail_in = uInt(stream.size());

    char buffer[64 * 1024];
    qint64 written = 0;
    int rc = Z_OK;
    bool ok = false;
    while (true) {
        zs.next_out = reinterpret_cast<Bytef *>(buffer);
        zs.avail_out = sizeof buffer;
        rc = inflate(&zs, Z_NO_FLUSH);
        const qint64 produced = qint64(sizeof buffer) - zs.avail_out;
        if (rc != Z_OK && rc != Z_STREAM_END && !(rc == Z_BUF_ERROR && produced > 0))
            break;
        if (written + produced > maxBytes)
            break;
        if (produced > 0 && out.write(buffer, produced) != produced) {
            inflateEnd(&zs);
            throw Error(disk::writeFailure(path));
        }
        written += produced;
        if (rc == Z_STREAM_END) {
            ok = true;
            break;
        }
        if (produced == 0 && zs.avail_in == 0)
            break; // truncated stream
    }
    inflateEnd(&zs);
    // What is left in the buffer is written now: a full disk shows only here.
    out.close();
    if (out.error() != QFileDevice::NoError)
        throw Error(disk::writeFailure(path));
    return ok;
}

QByteArray deflateBytes(const QByteArray &bytes, int level)
{
    uLongf size = compressBound(uLong(bytes.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size,
                  reinterpret_cast<const Bytef *>(bytes.constData()), uLong(bytes.size()), level) != Z_OK)
        throw Error(QStringLiteral("压缩失败"));
    out.resize(qsizetype(size));
    return out;
}

} // namespace cf
