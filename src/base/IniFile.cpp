#include "base/IniFile.h"

#include "base/Error.h"
#include "base/FileSystem.h"
#include "base/Gbk.h"
#include "base/VisibleText.h"

#include <QFile>

#include <optional>

namespace cf {

IniFile::IniFile(const QString &path)
{
    load(path);
}

QString IniFile::cleanValue(const QByteArray &raw)
{
    QByteArray v = raw.trimmed();
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return gbk::leftBytes(gbk::decode(v), MaxValueBytes);
}

void IniFile::load(const QString &path)
{
    m_path = path;
    m_sections.clear();
    m_raw.clear();
    m_changes.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    Section *current = nullptr;
    m_raw = file.readAll();
    const QList<QByteArray> lines = m_raw.split('\n');
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        const QByteArray t = line.trimmed();
        if (t.isEmpty() || t.startsWith(';') || t.startsWith('#'))
            continue;
        if (t.startsWith('[') && t.endsWith(']')) {
            current = &section(gbk::decode(t.mid(1, t.size() - 2).trimmed()));
            continue;
        }
        const int eq = line.indexOf('=');
        if (eq < 0 || !current)
            continue;
        const QString key = gbk::decode(line.left(eq).trimmed());
        if (key.isEmpty())
            continue;
        // The first occurrence of a key wins, as with the classic reader.
        bool seen = false;
        for (const Entry &e : current->entries)
            seen = seen || e.key.compare(key, Qt::CaseInsensitive) == 0;
        if (!seen)
            current->entries.push_back({key, cleanValue(line.mid(eq + 1))});
    }
}

namespace {

// One line of the file as read, with its line end.
struct RawLine
{
    QByteArray text, end;
};

bool isComment(const QByteArray &trimmed)
{
    return trimmed.startsWith(';') || trimmed.startsWith('#');
}

// The section a header line names, or null when it is none.
std::optional<QString> headerName(const QByteArray &text)
{
    const QByteArray t = text.trimmed();
    if (t.isEmpty() || isComment(t) || !t.startsWith('[') || !t.endsWith(']'))
        return std::nullopt;
    return gbk::decode(t.mid(1, t.size() - 2).trimmed());
}

// Whether text is the line of key, as the reader sees it.
bool isKeyLine(const QByteArray &text, const QString &key)
{
    const QByteArray t = text.trimmed();
    const int eq = text.indexOf('=');
    return !t.isEmpty() && !isComment(t) && eq >= 0
        && gbk::decode(text.left(eq).trimmed()).compare(key, Qt::CaseInsensitive) == 0;
}

bool isAnyKeyLine(const QByteArray &text)
{
    const QByteArray t = text.trimmed();
    return !t.isEmpty() && !isComment(t) && !headerName(text) && text.indexOf('=') > 0;
}

} // namespace

QByteArray IniFile::edited() const
{
    std::vector<RawLine> lines;
    for (qsizetype at = 0; at < m_raw.size();) {
        qsizetype nl = m_raw.indexOf('\n', at);
        const qsizetype next = nl < 0 ? m_raw.size() : nl + 1;
        QByteArray text = m_raw.mid(at, (nl < 0 ? m_raw.size() : nl) - at);
        QByteArray end = nl < 0 ? QByteArray() : QByteArray("\n");
        if (text.endsWith('\r') && nl >= 0) {
            text.chop(1);
            end = "\r\n";
        }
        lines.push_back({text, end});
        at = next;
    }
    const QByteArray eol = m_raw.isEmpty() || m_raw.contains("\r\n") ? QByteArray("\r\n") : QByteArray("\n");

    for (const Entry &change : m_changes) {
        const QString sectionName = change.key.section(QLatin1Char('\n'), 0, 0);
        const QString key = change.key.section(QLatin1Char('\n'), 1);
        const QByteArray value = gbk::encode(change.value);
        // The reader takes the first line of the key in any block of the section;
        // a new key goes after the last key of its first block.
        bool inSection = false, inFirstBlock = false, done = false;
        qsizetype firstHeader = -1, insertAfter = -1;
        for (size_t i = 0; i < lines.size() && !done; ++i) {
            QByteArray &text = lines[i].text;
            if (const auto name = headerName(text)) {
                inSection = name->compare(sectionName, Qt::CaseInsensitive) == 0;
                inFirstBlock = inSection && firstHeader < 0;
                if (inFirstBlock)
                    firstHeader = insertAfter = qsizetype(i);
                continue;
            }
            if (!inSection)
                continue;
            if (isKeyLine(text, key)) {
                // Its spacing and its quotes stay; only the value changes.
                const int eq = text.indexOf('=');
                const QByteArray rest = text.mid(eq + 1);
                qsizetype lead = 0;
                while (lead < rest.size() && (rest[lead] == ' ' || rest[lead] == '\t'))
                    ++lead;
                const QByteArray old = rest.trimmed();
                const bool quoted = old.size() >= 2 && (old.front() == '"' || old.front() == '\'') && old.back() == old.front();
                const QByteArray q = quoted ? old.left(1) : QByteArray();
                text = text.left(eq + 1) + rest.left(lead) + q + value + q;
                done = true;
            } else if (inFirstBlock && isAnyKeyLine(text)) {
                insertAfter = qsizetype(i);
            }
        }
        if (done)
            continue;
        const QByteArray line = gbk::encode(key) + '=' + value;
        if (firstHeader >= 0) {
            RawLine &after = lines[size_t(insertAfter)];
            if (after.end.isEmpty())
                after.end = eol;
            lines.insert(lines.begin() + insertAfter + 1, RawLine {line, eol});
            continue;
        }
        if (!lines.empty()) {
            if (lines.back().end.isEmpty())
                lines.back().end = eol;
            if (!lines.back().text.trimmed().isEmpty())
                lines.push_back({QByteArray(), eol});
        }
        lines.push_back({'[' + gbk::encode(sectionName) + ']', eol});
        lines.push_back({line, eol});
    }
    QByteArray out;
    for (const RawLine &l : lines)
        out += l.text + l.end;
    return out;
}

void IniFile::save(const QString &path) const
{
    fs::writeFile(path, edited());
}

const IniFile::Section *IniFile::findSection(const QString &name) const
{
    for (const Section &s : m_sections)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

IniFile::Section &IniFile::section(const QString &name)
{
    for (Section &s : m_sections)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return s;
    m_sections.push_back({name, {}});
    return m_sections.back();
}

bool IniFile::contains(const QString &sectionName, const QString &key) const
{
    if (const Section *s = findSection(sectionName))
        for (const Entry &e : s->entries)
            if (e.key.compare(key, Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

QString IniFile::value(const QString &sectionName, const QString &key, const QString &fallback) const
{
    if (const Section *s = findSection(sectionName))
        for (const Entry &e : s->entries)
            if (e.key.compare(key, Qt::CaseInsensitive) == 0)
                return e.value;
    return fallback;
}

int IniFile::intValue(const QString &sectionName, const QString &key, int fallback) const
{
    if (!contains(sectionName, key))
        return fallback;
    bool ok = false;
    const int v = value(sectionName, key).trimmed().toInt(&ok);
    return ok ? v : fallback;
}

void IniFile::setValue(const QString &sectionName, const QString &key, const QString &value)
{
    // A line break would end the value and start lines of its own (other keys,
    // other sections) at the next reading; no control character belongs in one line.
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0))
            throw Error(QStringLiteral("设置 %1 的值中不能有换行或其他控制字符，没有保存：%2")
                            .arg(key, text::visible(value)));
    }
    const QString changeKey = sectionName + QLatin1Char('\n') + key;
    bool recorded = false;
    for (Entry &c : m_changes)
        if (c.key.compare(changeKey, Qt::CaseInsensitive) == 0) {
            c.value = value;
            recorded = true;
        }
    if (!recorded)
        m_changes.push_back({changeKey, value});
    Section &s = section(sectionName);
    for (Entry &e : s.entries)
        if (e.key.compare(key, Qt::CaseInsensitive) == 0) {
            e.value = value;
            return;
        }
    s.entries.push_back({key, value});
}

QStringList IniFile::sections() const
{
    QStringList names;
    for (const Section &s : m_sections)
        names << s.name;
    return names;
}

QStringList IniFile::keys(const QString &sectionName) const
{
    QStringList names;
    if (const Section *s = findSection(sectionName))
        for (const Entry &e : s->entries)
            names << e.key;
    return names;
}

} // namespace cf
