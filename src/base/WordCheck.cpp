#include "base/WordCheck.h"

#include "base/FileSystem.h"

#include <QFile>
#include <QFileInfo>

#include <vector>

namespace cf::word {

namespace {

quint16 le16(const char *p)
{
    return quint16(quint8(p[0]) | quint8(p[1]) << 8);
}

quint32 le32(const char *p)
{
    return quint32(quint8(p[0])) | quint32(quint8(p[1])) << 8 | quint32(quint8(p[2])) << 16
           | quint32(quint8(p[3])) << 24;
}

constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 FreeSector = 0xFFFFFFFF;
constexpr quint32 MaxRegular = 0xFFFFFFFA;

// An OLE compound file (.doc): the header's FAT sectors, the FAT's highest used
// sector and the directory must all lie inside the file, and the directory must
// hold a WordDocument stream. A Word 97 file with an opening password has the
// FIB's encryption flag set; an encrypted .docx is a compound file with an
// EncryptedPackage stream.
Verdict checkCompound(QFile &file, qint64 size)
{
    if (size < 512)
        return Verdict::Short;
    if (!file.seek(0))
        return Verdict::Damaged;
    const QByteArray header = file.read(512);
    if (header.size() != 512)
        return Verdict::Short;
    const char *h = header.constData();
    const int shift = le16(h + 0x1E);
    if (shift != 9 && shift != 12)
        return Verdict::Damaged;
    const qint64 sectorSize = qint64(1) << shift;
    const qint64 sectors = (size - sectorSize) / sectorSize; // whole sectors after the header's
    if (size < sectorSize + sectorSize)
        return Verdict::Short;
    const quint32 fatCount = le32(h + 0x2C);
    const quint32 firstDir = le32(h + 0x30);
    const quint32 firstDifat = le32(h + 0x44);
    const quint32 difatCount = le32(h + 0x48);
    if (fatCount == 0 || fatCount > (1u << 24))
        return Verdict::Damaged;

    auto readSector = [&](quint32 index, QByteArray &out) -> Verdict {
        if (index > MaxRegular)
            return Verdict::Damaged;
        const qint64 at = (qint64(index) + 1) * sectorSize;
        if (at + sectorSize > size)
            return Verdict::Short;
        if (!file.seek(at))
            return Verdict::Damaged;
        out = file.read(sectorSize);
        return out.size() == sectorSize ? Verdict::Whole : Verdict::Short;
    };

    // The FAT's own sectors: 109 in the header, the rest along the DIFAT chain.
    std::vector<quint32> fatSectors;
    fatSectors.reserve(fatCount);
    for (int i = 0; i < 109 && fatSectors.size() < fatCount; ++i)
        fatSectors.push_back(le32(h + 0x4C + 4 * i));
    quint32 difat = firstDifat;
    QByteArray sector;
    for (quint32 n = 0; fatSectors.size() < fatCount; ++n) {
        if (n >= difatCount || difat == EndOfChain || difat == FreeSector)
            return Verdict::Damaged;
        if (const Verdict v = readSector(difat, sector); v != Verdict::Whole)
            return v;
        const qint64 entries = sectorSize / 4 - 1;
        for (qint64 i = 0; i < entries && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(le32(sector.constData() + 4 * i));
        difat = le32(sector.constData() + 4 * entries);
    }

    std::vector<quint32> fat;
    fat.reserve(size_t(fatCount) * size_t(sectorSize / 4));
    for (const quint32 index : fatSectors) {
        if (const Verdict v = readSector(index, sector); v != Verdict::Whole)
            return v;
        for (qint64 i = 0; i < sectorSize / 4; ++i)
            fat.push_back(le32(sector.constData() + 4 * i));
    }
    // Every sector the FAT says is in use must be in the file.
    for (size_t i = fat.size(); i-- > 0;) {
        if (fat[i] != FreeSector) {
            if (qint64(i) >= sectors)
                return Verdict::Short;
            break;
        }
    }

    // The directory chain: 128-byte entries, names in UTF-16.
    bool wordDocument = false;
    bool encryptedPackage = false;
    quint32 wordStart = EndOfChain;
    quint64 wordSize = 0;
    quint32 miniStart = EndOfChain; // the root entry's stream holds the small streams
    quint32 dir = firstDir;
    for (size_t steps = 0; dir != EndOfChain; ++steps) {
        if (steps > fat.size() || dir >= fat.size())
            return Verdict::Damaged;
        if (const Verdict v = readSector(dir, sector); v != Verdict::Whole)
            return v;
        for (qint64 off = 0; off + 128 <= sectorSize; off += 128) {
            const char *e = sector.constData() + off;
            const int nameBytes = le16(e + 0x40);
            if (nameBytes < 2 || nameBytes > 64)
                continue;
            const QString name = QString::fromUtf16(reinterpret_cast<const char16_t *>(e), nameBytes / 2 - 1);
            if (name == QLatin1String("WordDocument")) {
                wordDocument = true;
                wordStart = le32(e + 0x74);
                wordSize = le32(e + 0x78);
            } else if (quint8(e[0x42]) == 5) { // the root entry
                miniStart = le32(e + 0x74);
            } else if (name == QLatin1String("EncryptedPackage")) {
                encryptedPackage = true;
            }
        }
        dir = fat[dir];
    }
    if (encryptedPackage)
        return Verdict::Encrypted;
    if (!wordDocument)
        return Verdict::NotWord;
    // The FIB opens the WordDocument stream. A stream under the cut-off
    // (4096 bytes) lives in 64-byte mini sectors inside the root's stream.
    const quint32 miniCutoff = le32(h + 0x38);
    if (wordSize < miniCutoff) {
        if (wordStart > MaxRegular)
            return Verdict::Damaged;
        const qint64 offset = qint64(wordStart) * 64;
        quint32 at = miniStart;
        for (qint64 skip = offset / sectorSize; skip > 0; --skip) {
            if (at >= fat.size())
                return Verdict::Damaged;
            at = fat[at];
        }
        if (const Verdict v = readSector(at, sector); v != Verdict::Whole)
            return v;
        sector = sector.mid(offset % sectorSize, 64);
    } else {
        if (wordStart > MaxRegular || wordStart >= fat.size())
            return Verdict::Damaged;
        if (const Verdict v = readSector(wordStart, sector); v != Verdict::Whole)
            return v;
    }
    if (sector.size() < 0x0C)
        return Verdict::Damaged;
    if (le16(sector.constData()) != 0xA5EC && le16(sector.constData()) != 0xA5DC)
        return Verdict::Damaged;
    if (le16(sector.constData() + 0x0A) & 0x0100)
        return Verdict::Encrypted;
    return Verdict::Whole;
}

// A zip (.docx, .odt): the end-of-central-directory record must be there and
// the central directory inside the file; an OpenDocument with an opening
// password names encryption data in its manifest, which is stored compressed,
// so that is left to the office.
Verdict checkZip(QFile &file, qint64 size)
{
    if (size < 22)
        return Verdict::Short;
    const qint64 tail = qMin<qint64>(size, 22 + 65535);
    if (!file.seek(size - tail))
        return Verdict::Damaged;
    const QByteArray end = file.read(tail);
    if (end.size() != tail)
        return Verdict::Short;
    const qsizetype at = end.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (at < 0 || at + 22 > end.size())
        return Verdict::Short;
    const char *e = end.constData() + at;
    const quint32 cdSize = le32(e + 12);
    const quint32 cdOffset = le32(e + 16);
    const qint64 eocdAt = size - tail + at;
    if (cdOffset == 0xFFFFFFFF) // zip64: trust the record's presence
        return Verdict::Whole;
    if (qint64(cdOffset) + qint64(cdSize) > eocdAt)
        return Verdict::Damaged;
    if (!file.seek(cdOffset))
        return Verdict::Damaged;
    const QByteArray head = file.read(4);
    return head == QByteArray("PK\x01\x02", 4) || cdSize == 0 ? Verdict::Whole : Verdict::Damaged;
}

// RTF: the braces must close, and the group opened first is closed last.
Verdict checkRtf(QFile &file)
{
    if (!file.seek(0))
        return Verdict::Damaged;
    qint64 depth = 0;
    bool closed = false;
    bool escaped = false; // the byte before was a backslash, perhaps in the last read
    char buffer[65536];
    for (;;) {
        const qint64 n = file.read(buffer, sizeof buffer);
        if (n < 0)
            return Verdict::Damaged;
        if (n == 0)
            break;
        for (qint64 i = 0; i < n; ++i) {
            const char c = buffer[i];
            if (escaped) {
                escaped = false;
                continue;
            }
            if (closed && c != '\r' && c != '\n' && c != ' ' && c != '\0' && c != '\t')
                return Verdict::Damaged;
            if (c == '\\')
                escaped = true;
            else if (c == '{')
                ++depth;
            else if (c == '}' && --depth == 0)
                closed = true;
            if (depth < 0)
                return Verdict::Damaged;
        }
    }
    return closed ? Verdict::Whole : Verdict::Short;
}

} // namespace

Check checkFile(const QString &path, qint64 expectedSize)
{
    Check check;
    // Asked before the open: opening a pipe waits for a writer.
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly) || !QFileInfo(file).isFile()) {
        check.verdict = Verdict::Damaged;
        return check;
    }
    check.size = file.size();
    const QByteArray head = file.read(512);
    check.suffix = fs::wordSuffixOf(head);
    if (check.size == 0) {
        check.verdict = Verdict::Short;
        return check;
    }
    if (expectedSize >= 0 && check.size != expectedSize) {
        check.verdict = Verdict::Short;
        return check;
    }
    if (check.suffix == QLatin1String("doc"))
        check.verdict = checkCompound(file, check.size);
    else if (check.suffix == QLatin1String("docx") || check.suffix == QLatin1String("odt"))
        check.verdict = checkZip(file, check.size);
    else if (check.suffix == QLatin1String("rtf"))
        check.verdict = checkRtf(file);
    else
        check.verdict = Verdict::NotWord;
    return check;
}

QString describe(Verdict verdict, const QString &what, qint64 size, bool diskFull)
{
    if (size == 0 && verdict != Verdict::Whole)
        return QStringLiteral("“%1”是空文件（0 字节）。").arg(what);
    switch (verdict) {
    case Verdict::Whole:
        return {};
    case Verdict::Short:
        return diskFull ? QStringLiteral("“%1”不完整（写入时被截断，可能是磁盘已满）。").arg(what)
                        : QStringLiteral("“%1”不完整（写入时被截断）。").arg(what);
    case Verdict::Damaged:
        return QStringLiteral("“%1”已损坏，无法读取。").arg(what);
    case Verdict::Encrypted:
        return QStringLiteral("“%1”设有打开密码，不能使用。请在文字处理程序中去掉密码后再试。").arg(what);
    case Verdict::NotWord:
        return QStringLiteral("“%1”不是 Word 文档（.doc、.docx、.rtf 或 .odt）。").arg(what);
    }
    return {};
}

} // namespace cf::word
