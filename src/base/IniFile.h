#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace cf {

// An INI file in GBK, read and written with the usual rules: blanks around a
// value are trimmed, one pair of matching quotes is removed, and at most 2047
// bytes of a value are read. Sections and keys compare without regard to case.
class IniFile
{
public:
    static constexpr int MaxValueBytes = 2047;

    IniFile() = default;
    explicit IniFile(const QString &path);

    // Reads the file; a missing file gives an empty one.
    void load(const QString &path);
    // Writes the file as it was read with the values set since: a key set
    // gets its new value in its own line (keeping its spacing and quotes), a
    // new key goes at the end of its section, a new section at the end; every
    // other line (comments, blank lines, other keys, long values) stays byte
    // for byte. The file is replaced whole; throws cf::Error when it cannot be written.
    void save(const QString &path) const;
    void save() const { save(m_path); }

    QString path() const { return m_path; }
    bool contains(const QString &section, const QString &key) const;
    QString value(const QString &section, const QString &key, const QString &fallback = {}) const;
    // A missing key or a value that is not a whole number gives fallback.
    int intValue(const QString &section, const QString &key, int fallback) const;
    // Throws cf::Error, changing nothing, for a value with a line break or
    // another control character: the file holds one line per value.
    void setValue(const QString &section, const QString &key, const QString &value);
    QStringList sections() const;
    QStringList keys(const QString &section) const;

    // Parses one raw value as the reader does.
    static QString cleanValue(const QByteArray &raw);

private:
    struct Entry { QString key; QString value; };
    struct Section { QString name; std::vector<Entry> entries; };
    const Section *findSection(const QString &name) const;
    Section &section(const QString &name);

    QByteArray edited() const;

    QString m_path;
    std::vector<Section> m_sections;
    QByteArray m_raw;               // the file as read
    std::vector<Entry> m_changes;   // setValue's keys, "section\nkey" in Entry::key
};

} // namespace cf
