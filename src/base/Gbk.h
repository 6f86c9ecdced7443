#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Text beside the executable is GBK, and where lengths or cuts of such text are
// counted they are counted in GBK bytes. These helpers are the one place for that.
namespace cf::gbk {

QByteArray encode(const QString &text);
QString decode(const QByteArray &bytes);

// Text a user may have saved with another editor: UTF-8 (with or without a
// byte order mark) when it is valid UTF-8, else GBK as the stored files are.
QString decodeText(const QByteArray &bytes);

// Number of GBK bytes of text.
int byteLength(const QString &text);
// The longest prefix of text that fits in maxBytes GBK bytes, never splitting a character.
QString leftBytes(const QString &text, int maxBytes);
// text without its last n GBK bytes; a character cut in two is dropped whole.
QString chopBytes(const QString &text, int n);

// The lines of a GBK text file without their line ends (LF or CR LF), empty
// lines left out; none when the file cannot be read.
QStringList readLines(const QString &path);

} // namespace cf::gbk
