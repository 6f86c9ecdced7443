#pragma once

#include <QString>
#include <QStringList>

namespace cf {

// The .GZL file type for the desktop: a shared-mime-info type and a .desktop
// entry under the user's data folder whose Exec line starts this executable.
// An installed program's type comes with its package: then nothing is written,
// whichever copy runs, and an entry a build copy wrote earlier is removed.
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

    // True when the package's entry (any system-wide entry of this name) is there.
    bool systemEntryExists() const;

    // The Exec value: the executable, then " %f"; empty when the path would
    // need quoting, which xdg-open does not undo.
    static QString command(const QString &executable);
    // The link of plain name that stands for an executable whose path needs quoting.
    QString linkPath() const;
    // The Exec value of the current entry; empty when there is none.
    QString currentCommand() const;

    // Writes both files when the command differs from the current one (or the
    // type is missing) and refreshes the desktop databases. True when written.
    // Nothing is written when a system-wide entry exists.
    // Failures to write are ignored (false).
    bool update(const QString &executable);

    QString desktopFilePath() const;
    QString mimeFilePath() const;

private:
    void removeOwnEntry() const;

    QString m_dataHome;
    QStringList m_dataDirs;
};

} // namespace cf
