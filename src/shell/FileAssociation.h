#pragma once

#include <QString>

namespace cf {

// The .GZL file type for the desktop: a shared-mime-info type and a .desktop
// entry under the user's data folder whose Exec line starts this executable.
class FileAssociation
{
public:
    static inline const QString MimeType = QStringLiteral("application/x-chengfeng-gzl");
    static inline const QString DesktopName = QStringLiteral("chengfeng-records.desktop");
    static inline const QString MimeFileName = QStringLiteral("chengfeng-gzl.xml");

    // dataHome: $XDG_DATA_HOME, or ~/.local/share when empty.
    explicit FileAssociation(const QString &dataHome = {});

    // The Exec value: the executable quoted, then " %f".
    static QString command(const QString &executable);
    // The Exec value of the current entry; empty when there is none.
    QString currentCommand() const;

    // Writes both files when the command differs from the current one (or the
    // type is missing) and refreshes the desktop databases. True when written.
    // Failures to write are ignored (false).
    bool update(const QString &executable);

    QString desktopFilePath() const;
    QString mimeFilePath() const;

private:
    QString m_dataHome;
};

} // namespace cf
