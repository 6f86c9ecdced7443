#pragma once

#include <QString>
#include <QStringList>

namespace cf {

// The recent projects of the File menu, most recent first, kept in Info.SYS
// (GBK, one path per line).
class RecentList
{
public:
    static constexpr int MaxEntries = 10;

    // A missing file gives an empty list; blank lines are skipped.
    void load(const QString &path);
    // Replaces the file in one step (a link is followed); false when it cannot
    // be written or something other than a file has the name.
    bool save(const QString &path) const;

    // Puts path at the top: an entry equal to it is removed first; the list
    // keeps at most MaxEntries.
    void moveToFront(const QString &path);

    QStringList entries() const { return m_entries; }
    int size() const { return int(m_entries.size()); }
    QString at(int i) const { return m_entries.value(i); }
    // Menu captions with their running numbers ("&1 path").
    QStringList captions() const;

    // Info.SYS in the application folder (or the user's configuration folder).
    static QString defaultPath();

private:
    QStringList m_entries;
};

} // namespace cf
