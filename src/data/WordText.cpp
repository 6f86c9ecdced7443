#include "data/WordText.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>

namespace cf {

const WordContent::Bookmark *WordContent::bookmark(const QString &name) const
{
    for (const Bookmark &b : bookmarks)
        if (b.name == name)
            return &b;
    return nullptr;
}

namespace {

// Every read checks its bounds: a damaged file gives nothing, never a crash.
class Bytes
{
public:
    explicit Bytes(QByteArrayView data) : m_data(data) {}
    qsizetype size() const { return m_data.size(); }
    bool has(qint64 at, qint64 n) const { return at >= 0 && n >= 0 && at + n <= m_data.size(); }
    quint8 u8(qint64 at) const { return has(at, 1) ? quint8(m_data[at]) : 0; }
    quint16 u16(qint64 at) const { return has(at, 2) ? quint16(u8(at) | (u8(at + 1) << 8)) : 0; }
    quint32 u32(qint64 at) const { return has(at, 4) ? quint32(u16(at)) | (quint32(u16(at + 2)) << 16) : 0; }
    qint16 s16(qint64 at) const { return qint16(u16(at)); }
    QByteArrayView mid(qint64 at, qint64 n) const { return has(at, n) ? m_data.sliced(at, n) : QByteArrayView(); }

private:
    QByteArrayView m_data;
};

constexpr quint32 EndOfChain = 0xFFFFFFFE;

// The compound file (OLE2) around the document's streams.
class CompoundFile
{
public:
    explicit CompoundFile(const QByteArray &file) : m_file(file), m_bytes(file) {}

    bool open()
    {
        static const char signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
        if (m_file.size() < 512 || !m_file.startsWith(QByteArrayView(signature, 8)))
            return false;
        const int shift = m_bytes.u16(0x1E);
        if (shift != 9 && shift != 12)
            return false;
        m_sector = 1 << shift;
        m_miniSector = 1 << std::clamp<int>(m_bytes.u16(0x20), 1, 12);
        m_miniCutoff = m_bytes.u32(0x38);
        const quint32 fatSectors = m_bytes.u32(0x2C);
        std::vector<quint32> difat;
        for (int i = 0; i < 109 && difat.size() < fatSectors; ++i)
            difat.push_back(m_bytes.u32(0x4C + 4 * i));
        quint32 next = m_bytes.u32(0x44);
        for (quint32 guard = 0; next < EndOfChain && difat.size() < fatSectors && guard < sectorCount(); ++guard) {
            const qint64 at = offset(next);
            if (!m_bytes.has(at, m_sector))
                return false;
            for (int i = 0; i < m_sector / 4 - 1 && difat.size() < fatSectors; ++i)
                difat.push_back(m_bytes.u32(at + 4 * i));
            next = m_bytes.u32(at + m_sector - 4);
        }
        for (const quint32 s : difat) {
            const qint64 at = offset(s);
            if (!m_bytes.has(at, m_sector))
                return false;
            for (int i = 0; i < m_sector / 4; ++i)
                m_fat.push_back(m_bytes.u32(at + 4 * i));
        }
        const QByteArray directory = chain(m_fat, m_bytes.u32(0x30), -1, false);
        const Bytes dir(directory);
        for (qint64 at = 0; dir.has(at, 128); at += 128) {
            Entry e;
            const int nameBytes = std::min<int>(dir.u16(at + 64), 64);
            for (int i = 0; i + 1 < nameBytes - 1; i += 2)
                e.name += QChar(dir.u16(at + i));
            e.type = dir.u8(at + 66);
            e.start = dir.u32(at + 116);
            e.size = dir.u32(at + 120); // the high half is unused below 4 GB
            m_entries.push_back(e);
        }
        if (m_entries.empty() || m_entries[0].type != 5)
            return false;
        m_miniStream = chain(m_fat, m_entries[0].start, m_entries[0].size, false);
        m_miniFat.clear();
        const QByteArray miniFat = chain(m_fat, m_bytes.u32(0x3C), -1, false);
        const Bytes mf(miniFat);
        for (qint64 at = 0; mf.has(at, 4); at += 4)
            m_miniFat.push_back(mf.u32(at));
        return true;
    }

    std::optional<QByteArray> stream(const QString &name) const
    {
        for (const Entry &e : m_entries)
            if (e.type == 2 && e.name == name)
                return e.size < m_miniCutoff ? chain(m_miniFat, e.start, e.size, true) : chain(m_fat, e.start, e.size, false);
        return std::nullopt;
    }

private:
    struct Entry
    {
        QString name;
        int type = 0;
        quint32 start = 0;
        qint64 size = 0;
    };

    quint32 sectorCount() const { return quint32(m_file.size() / m_sector) + 1; }
    qint64 offset(quint32 sector) const { return qint64(sector + 1) * m_sector; }

    // The sectors of one chain; size -1 takes the whole chain.
    QByteArray chain(const std::vector<quint32> &fat, quint32 first, qint64 size, bool mini) const
    {
        QByteArray out;
        const int unit = mini ? m_miniSector : m_sector;
        const Bytes from(mini ? QByteArrayView(m_miniStream) : QByteArrayView(m_file));
        quint32 s = first;
        for (size_t guard = 0; s < EndOfChain && guard <= fat.size(); ++guard) {
            const qint64 at = mini ? qint64(s) * unit : offset(s);
            if (!from.has(at, unit)) {
                if (from.has(at, 1)) // the last sector of a file cut short of a whole sector
                    out += from.mid(at, from.size() - at).toByteArray();
                break;
            }
            out += from.mid(at, unit).toByteArray();
            if (size >= 0 && out.size() >= size)
                break;
            if (s >= fat.size())
                break;
            s = fat[s];
        }
        if (size >= 0) {
            if (out.size() < size)
                return {};
            out.truncate(size);
        }
        return out;
    }

    const QByteArray &m_file;
    Bytes m_bytes;
    int m_sector = 512;
    int m_miniSector = 64;
    quint32 m_miniCutoff = 4096;
    std::vector<quint32> m_fat, m_miniFat;
    std::vector<Entry> m_entries;
    QByteArray m_miniStream;
};

struct Piece
{
    quint32 cpStart, cpEnd, fc;
    bool compressed;
};

// The paragraph properties that shape tables, for the paragraph mark at one file offset.
struct ParagraphMark
{
    bool inTable = false;
    bool rowEnd = false;
    int depth = 0;
    std::vector<int> edges;
};

struct PapxRun
{
    quint32 fcStart, fcEnd;
    QByteArray grpprl;
};

int operandSize(Bytes g, qint64 at, quint16 sprm)
{
    switch (sprm >> 13) {
    case 0:
    case 1:
        return 1;
    case 2:
    case 4:
    case 5:
        return 2;
    case 3:
        return 4;
    case 7:
        return 3;
    default:
        break;
    }
    if (sprm == 0xD608 || sprm == 0xD606) // table definitions: a two-byte length, one more than the rest
        return 2 + std::max(0, int(g.u16(at)) - 1);
    return 1 + g.u8(at);
}

// dataStream: where properties too large for their page lie (sprmPHugePapx).
ParagraphMark readMark(const QByteArray &grpprl, Bytes dataStream, bool huge = false)
{
    ParagraphMark m;
    const Bytes g(grpprl);
    qint64 at = 0;
    while (g.has(at, 2)) {
        const quint16 sprm = g.u16(at);
        at += 2;
        const int size = operandSize(g, at, sprm);
        if (!g.has(at, size))
            break;
        switch (sprm) {
        case 0x2416: // sprmPFInTable
            m.inTable = g.u8(at) != 0;
            break;
        case 0x2417: // sprmPFTtp
            m.rowEnd = g.u8(at) != 0;
            break;
        case 0x6649: // sprmPItap
            m.depth = int(g.u32(at));
            break;
        case 0x244C: // sprmPFInnerTtp: the end of a row of a table inside a cell
            if (g.u8(at))
                m.rowEnd = false;
            break;
        case 0x6646: // sprmPHugePapx: the rest lies in the Data stream
            if (!huge) {
                const quint32 fc = g.u32(at);
                const int cb = dataStream.u16(fc);
                if (dataStream.has(fc + 2, cb)) {
                    const ParagraphMark more = readMark(dataStream.mid(fc + 2, cb).toByteArray(), dataStream, true);
                    m.inTable = m.inTable || more.inTable;
                    m.rowEnd = m.rowEnd || more.rowEnd;
                    m.depth = std::max(m.depth, more.depth);
                    if (!more.edges.empty())
                        m.edges = more.edges;
                }
            }
            break;
        case 0xD608: { // sprmTDefTable
            const int cells = g.u8(at + 2);
            m.edges.clear();
            for (int i = 0; i <= cells && g.has(at + 3 + 2 * i, 2); ++i)
                m.edges.push_back(g.s16(at + 3 + 2 * i));
            break;
        }
        default:
            break;
        }
        at += size;
    }
    if (m.depth > 1)
        m.rowEnd = false; // only the outer tables are kept apart; inner ones read as cell text
    if (m.depth > 0)
        m.inTable = true;
    return m;
}

std::vector<PapxRun> readPapx(Bytes doc, Bytes table, quint32 fc, quint32 lcb)
{
    std::vector<PapxRun> runs;
    if (lcb < 4 || !table.has(fc, lcb))
        return runs;
    const quint32 n = (lcb - 4) / 8;
    for (quint32 i = 0; i < n; ++i) {
        const quint32 pn = table.u32(fc + 4 * (n + 1) + 4 * i) & 0x3FFFFF;
        const qint64 page = qint64(pn) * 512;
        if (!doc.has(page, 512))
            continue;
        const int crun = doc.u8(page + 511);
        for (int k = 0; k < crun; ++k) {
            PapxRun r;
            r.fcStart = doc.u32(page + 4 * k);
            r.fcEnd = doc.u32(page + 4 * (k + 1));
            const int bOffset = doc.u8(page + 4 * (crun + 1) + 13 * k);
            if (bOffset) {
                qint64 at = page + 2 * bOffset;
                int cb = doc.u8(at);
                qint64 length;
                if (cb == 0) {
                    length = 2 * doc.u8(at + 1);
                    at += 2;
                } else {
                    length = 2 * cb - 1;
                    at += 1;
                }
                if (length >= 2 && at + length <= page + 511)
                    r.grpprl = doc.mid(at + 2, length - 2).toByteArray(); // after the style index
            }
            runs.push_back(std::move(r));
        }
    }
    std::sort(runs.begin(), runs.end(), [](const PapxRun &a, const PapxRun &b) { return a.fcStart < b.fcStart; });
    return runs;
}

QStringList readNames(Bytes table, quint32 fc, quint32 lcb)
{
    QStringList names;
    if (!lcb || !table.has(fc, lcb))
        return names;
    qint64 at = fc;
    const qint64 end = qint64(fc) + lcb;
    const bool extended = table.u16(at) == 0xFFFF;
    if (!extended)
        return names; // the bookmarks of every file this program writes are stored as UTF-16
    at += 2;
    const int count = table.u16(at);
    const int extra = table.u16(at + 2);
    at += 4;
    for (int i = 0; i < count && at + 2 <= end; ++i) {
        const int chars = table.u16(at);
        at += 2;
        QString name;
        for (int c = 0; c < chars && at + 2 <= end; ++c, at += 2)
            name += QChar(table.u16(at));
        at += extra;
        names << name;
    }
    return names;
}

} // namespace

WordContent readWordDocument(const QByteArray &bytes)
{
    WordContent out;
    CompoundFile cfb(bytes);
    if (!cfb.open())
        return out;
    const std::optional<QByteArray> wordStream = cfb.stream(QStringLiteral("WordDocument"));
    if (!wordStream || wordStream->size() < 0x200)
        return out;
    const Bytes doc(*wordStream);
    if (doc.u16(0) != 0xA5EC)
        return out;
    const quint16 flags = doc.u16(0x0A);
    if (flags & 0x0100) // encrypted
        return out;
    const std::optional<QByteArray> tableStream =
        cfb.stream((flags & 0x0200) ? QStringLiteral("1Table") : QStringLiteral("0Table"));
    if (!tableStream)
        return out;
    const Bytes table(*tableStream);

    qint64 at = 32;
    const int csw = doc.u16(at);
    at += 2 + 2 * csw;
    const int cslw = doc.u16(at);
    const qint64 rgLw = at + 2;
    const quint32 ccpText = doc.u32(rgLw + 4 * 3);
    at = rgLw + 4 * cslw;
    const int fcLcbCount = doc.u16(at);
    const qint64 rgFcLcb = at + 2;
    auto fcLcb = [&](int index) -> std::pair<quint32, quint32> {
        if (index >= fcLcbCount)
            return {0, 0};
        return {doc.u32(rgFcLcb + 8 * index), doc.u32(rgFcLcb + 8 * index + 4)};
    };

    // The piece table: where each run of text lies in the WordDocument stream.
    const auto [fcClx, lcbClx] = fcLcb(33);
    if (!table.has(fcClx, lcbClx) || lcbClx == 0)
        return out;
    std::vector<Piece> pieces;
    {
        qint64 p = fcClx;
        const qint64 end = qint64(fcClx) + lcbClx;
        while (p < end && table.u8(p) == 0x01) {
            const qint16 size = table.s16(p + 1);
            if (size < 0)
                return out;
            p += 3 + size;
        }
        if (p >= end || table.u8(p) != 0x02)
            return out;
        const quint32 lcb = table.u32(p + 1);
        p += 5;
        if (lcb < 4 || !table.has(p, lcb))
            return out;
        const quint32 n = (lcb - 4) / 12;
        for (quint32 i = 0; i < n; ++i) {
            const quint32 fcRaw = table.u32(p + 4 * (n + 1) + 8 * i + 2);
            Piece piece;
            piece.cpStart = table.u32(p + 4 * i);
            piece.cpEnd = table.u32(p + 4 * (i + 1));
            piece.compressed = fcRaw & 0x40000000;
            piece.fc = piece.compressed ? (fcRaw & ~0x40000000u) / 2 : fcRaw;
            if (piece.cpEnd > piece.cpStart)
                pieces.push_back(piece);
        }
    }

    const std::optional<QByteArray> dataStream = cfb.stream(QStringLiteral("Data"));
    const Bytes data(dataStream ? QByteArrayView(*dataStream) : QByteArrayView());
    const auto [fcPapx, lcbPapx] = fcLcb(13);
    const std::vector<PapxRun> papx = readPapx(doc, table, fcPapx, lcbPapx);
    auto markAt = [&](quint32 fc) {
        auto it = std::upper_bound(papx.begin(), papx.end(), fc,
                                   [](quint32 v, const PapxRun &r) { return v < r.fcStart; });
        if (it == papx.begin())
            return ParagraphMark();
        --it;
        return fc < it->fcEnd ? readMark(it->grpprl, data) : ParagraphMark();
    };

    // Bookmarks by the character positions they span.
    struct Span
    {
        quint32 start, end;
        int index;
    };
    std::vector<Span> spans;
    {
        const auto [fcNames, lcbNames] = fcLcb(21);
        const auto [fcStarts, lcbStarts] = fcLcb(22);
        const auto [fcEnds, lcbEnds] = fcLcb(23);
        const QStringList names = readNames(table, fcNames, lcbNames);
        if (lcbStarts >= 4 && lcbEnds >= 4 && table.has(fcStarts, lcbStarts) && table.has(fcEnds, lcbEnds)) {
            const quint32 n = (lcbStarts - 4) / 8;
            const quint32 m = (lcbEnds - 4) / 4;
            for (quint32 i = 0; i < n && i < quint32(names.size()); ++i) {
                const quint32 start = table.u32(fcStarts + 4 * i);
                const quint32 endIndex = table.u16(fcStarts + 4 * (n + 1) + 4 * i);
                const quint32 end = endIndex < m ? table.u32(fcEnds + 4 * endIndex) : start;
                WordContent::Bookmark b;
                b.name = names[int(i)];
                out.bookmarks.push_back(b);
                spans.push_back({start, std::max(start, end), int(out.bookmarks.size()) - 1});
            }
        }
    }

    // The main text, one entry per character position, with the file offset
    // of each paragraph mark for its properties.
    struct Char
    {
        quint32 cp;
        ushort u;
        quint32 fc;
    };
    std::vector<Char> text;
    QStringDecoder cp1252("windows-1252");
    for (const Piece &piece : pieces) {
        if (piece.cpStart >= ccpText)
            break;
        const quint32 cpEnd = std::min(piece.cpEnd, ccpText);
        for (quint32 cp = piece.cpStart; cp < cpEnd; ++cp) {
            const quint32 fc = piece.fc + (cp - piece.cpStart) * (piece.compressed ? 1 : 2);
            ushort u;
            if (piece.compressed) {
                if (!doc.has(fc, 1))
                    return out;
                const char c = char(doc.u8(fc));
                u = quint8(c) < 0x80 ? quint8(c) : QString(cp1252(QByteArrayView(&c, 1))).front().unicode();
            } else {
                if (!doc.has(fc, 2))
                    return out;
                u = doc.u16(fc);
            }
            text.push_back({cp, u, fc});
        }
    }
    // For every character, the properties of the paragraph it belongs to.
    std::vector<ParagraphMark> marks;
    std::vector<int> markOf(text.size(), -1);
    for (size_t i = text.size(); i-- > 0;) {
        if (text[i].u == 0x0D || text[i].u == 0x07)
            marks.push_back(markAt(text[i].fc));
        markOf[i] = int(marks.size()) - 1;
    }

    QString paragraph;
    QStringList cell;
    WordContent::Row row;
    bool tableOpen = false;
    std::vector<bool> fieldShows; // per open field: past its separator
    auto closeTable = [&] {
        if (tableOpen && !row.cells.isEmpty())
            out.tables.back().rows.push_back(std::move(row));
        row = {};
        tableOpen = false;
    };
    std::vector<bool> placed(out.bookmarks.size(), false);

    for (size_t i = 0; i < text.size(); ++i) {
        const quint32 cp = text[i].cp;
        const ushort u = text[i].u;
        const ParagraphMark *mark = markOf[i] >= 0 ? &marks[size_t(markOf[i])] : nullptr;
        const bool inTable = mark && mark->inTable;
        if (inTable && !tableOpen) {
            out.tables.emplace_back();
            tableOpen = true;
        } else if (!inTable && tableOpen && paragraph.isEmpty() && cell.isEmpty()) {
            closeTable();
        }
        // A bookmark is placed where its first character lands.
        for (const Span &s : spans)
            if (!placed[size_t(s.index)] && s.start <= cp) {
                placed[size_t(s.index)] = true;
                WordContent::Bookmark &b = out.bookmarks[size_t(s.index)];
                if (tableOpen) {
                    b.table = int(out.tables.size()) - 1;
                    b.row = int(out.tables.back().rows.size());
                    b.cell = int(row.cells.size());
                }
            }
        if (u == 0x13) {
            fieldShows.push_back(false);
            continue;
        }
        if (u == 0x14) {
            if (!fieldShows.empty())
                fieldShows.back() = true;
            continue;
        }
        if (u == 0x15) {
            if (!fieldShows.empty())
                fieldShows.pop_back();
            continue;
        }
        if (std::any_of(fieldShows.begin(), fieldShows.end(), [](bool shows) { return !shows; }))
            continue; // a field's code
        if (u == 0x0D || u == 0x07) {
            if (inTable) {
                if (mark->rowEnd) {
                    row.edges = mark->edges;
                    if (row.edges.size() != size_t(row.cells.size()) + 1)
                        row.edges.clear();
                    out.tables.back().rows.push_back(std::move(row));
                    row = {};
                    paragraph.clear();
                    cell.clear();
                    continue;
                }
                out.lines << paragraph;
                cell << paragraph;
                paragraph.clear();
                if (u == 0x07) {
                    row.cells << cell.join(QLatin1Char('\n'));
                    cell.clear();
                }
                continue;
            }
            closeTable();
            out.lines << paragraph;
            paragraph.clear();
            continue;
        }
        QChar shown;
        switch (u) {
        case 0x09:
        case 0xA0:
        case 0x0B:
            shown = QLatin1Char(' ');
            break;
        case 0x1E:
            shown = QLatin1Char('-');
            break;
        default:
            if (u >= 0x20)
                shown = QChar(u);
            break;
        }
        if (shown.isNull())
            continue;
        paragraph += shown;
        for (const Span &s : spans)
            if (s.start <= cp && cp < s.end)
                out.bookmarks[size_t(s.index)].text += shown;
    }
    closeTable();
    if (!paragraph.isEmpty())
        out.lines << paragraph;
    out.readable = true;
    return out;
}

} // namespace cf
