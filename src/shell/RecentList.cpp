#include "shell/RecentList.h"

#include "base/AppFolder.h"
#include "base/Gbk.h"

#include <QFile>
#include <QSaveFile>

#include <sys/stat.h>

namespace cf {

void RecentList::load(const QString &path)
{
    m_entries.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        const QString entry = gbk::decode(line);
        if (entry.trimmed().isEmpty())
            continue;
        m_entries << entry;
        if (m_entries.size() == MaxEntries)
            break;
    }
}

bool RecentList::save(const QString &path) const
{
    // Only a file is replaced; whatever else sits under the name stays.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (const QString &entry : m_entries)
        file.write(gbk::encode(entry) + "\r\n");
    return file.commit();
}

void RecentList::moveToFront(const QString &path)
{
    for (int i = 0; i < m_entries.size(); ++i) {
        // File names are case-sensitive here: /a/X.GZL and /a/x.GZL are two projects.
        if (m_entries[i] == path) {
            m_entries.removeAt(i);
            break;
        }
    }
    m_entries.prepend(path);
    while (m_entries.size() > MaxEntries)
        m_entries.removeLast();
}

QStringList RecentList::captions() const
{
    QStringList out;
    for (int i = 0; i < m_entries.size(); ++i) {
        QString text = m_entries[i];
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        out << QStringLiteral("&%1 %2").arg(i + 1).arg(text);
    }
    return out;
}

QString RecentList::defaultPath()
{
    return AppFolder::writableFile(QStringLiteral("Info.SYS"));
}

} // namespace cf
