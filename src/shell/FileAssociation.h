#pragma once

#include <QString>
#include <QStringList>

namespace cf {

// The .GZL file type for the desktop: a shared-mime-info type and a .desktop
// entry under the user's data folder whose Exec line starts this executable.
// An installed program's type comes with its package: then nothing is written.
class FileAssociation
{
public:
    static inline const QString MimeType = QStringLiteral("application/x-chengfeng-gzl");
    static inline const QString DesktopName = QStringLiteral("chengfeng-records.desktop");
    static inline const QString MimeFileName = QStringLiteral("chengfeng-gzl.xml");

    // dataHome: $XDG_DATA_HOME, or ~/.local/share when empty; dataDirs: the
    // system-wide folders, $XDG_DATA_DIRS or /usr/local/share:/usr/share when empty.
    explicit FileAssociation(const QString &dataHome = {}, const QStringList &dataDirs = {});

    // True when a system-wide entry of this name starts this executable.
    bool systemEntryStarts(const QString &executable) const;

    // The Exec value: the executable quoted, then " %f".
    static QString command(const QString &executable);
    // The Exec value of the current entry; empty when there is none.
    QString currentCommand() const;

    // Writes both files when the command differs from the current one (or the
    // type is missing) and refreshes the desktop databases. True when written.
    // Nothing is written when a system-wide entry already starts the executable.
    // Failures to write are ignored (false).
    bool update(const QString &executable);

    QString desktopFilePath() const;
    QString mimeFilePath() const;

private:
    QString m_dataHome;
    QStringList m_dataDirs;
};

} // namespace cf
