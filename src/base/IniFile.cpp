#include "base/IniFile.h"

#include "base/Error.h"
#include "base/Gbk.h"
#include "base/Texts.h"

#include <QFile>
#include <QSaveFile>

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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    Section *current = nullptr;
    const QList<QByteArray> lines = file.readAll().split('\n');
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

void IniFile::save(const QString &path) const
{
    QByteArray out;
    for (const Section &s : m_sections) {
        out += '[' + gbk::encode(s.name) + "]\r\n";
        for (const Entry &e : s.entries)
            out += gbk::encode(e.key) + '=' + gbk::encode(e.value) + "\r\n";
        out += "\r\n";
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit())
        throw Error(texts::CannotWriteFile.arg(path));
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
