#pragma once

#include <QByteArray>
#include <QString>

namespace cf {

// Largest document a template may inflate to; a stream that would grow past it
// is treated as damaged rather than filling the disk.
constexpr qint64 MaxInflatedBytes = 256LL * 1024 * 1024;

// Inflates one zlib stream (RFC 1950) into path, replacing the file, streaming
// in small pieces. Returns false when the stream is damaged, truncated, or would
// exceed maxBytes; what was inflated before that point stays in the file.
// Throws cf::Error when the file cannot be written.
bool inflateToFile(const QByteArray &stream, const QString &path, qint64 maxBytes = MaxInflatedBytes);
// The whole of bytes as one zlib stream.
QByteArray deflateBytes(const QByteArray &bytes, int level = 9);

} // namespace cf
