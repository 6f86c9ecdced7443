#include "shell/FileAssociation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

namespace cf {

namespace {
// A path that can stand unquoted at the head of an Exec line: xdg-open takes
// the line's first word as the program, quotes and escapes included.
bool plainInExec(const QString &path)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`%=");
    return !path.isEmpty() && std::none_of(path.begin(), path.end(), [](QChar c) { return reserved.contains(c); });
}

bool writeWhole(const QString &path, const QByteArray &bytes)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    return file.commit();
}

// The Exec value of a desktop entry file; empty when there is none.
QString execOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    bool inEntry = false;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (inEntry && line.startsWith(QLatin1String("Exec=")))
            return line.mid(5);
    }
    return {};
}

// The program an Exec value starts, looked up in PATH when it has no folder.
QString programOf(const QString &exec)
{
    QString program;
    const QString text = exec.trimmed();
    if (text.startsWith(QLatin1Char('"'))) {
        // Inside quotes a backslash escapes the next character (the string escapes first).
        const QString unescaped = QString(text).replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
        for (qsizetype i = 1; i < unescaped.size() && unescaped[i] != QLatin1Char('"'); ++i) {
            if (unescaped[i] == QLatin1Char('\\') && i + 1 < unescaped.size())
                ++i;
            program += unescaped[i];
        }
    } else {
        program = text.section(QLatin1Char(' '), 0, 0);
    }
    if (program.isEmpty() || program.contains(QLatin1Char('/')))
        return program;
    return QStandardPaths::findExecutable(program);
}

void refresh(const QString &tool, const QString &folder)
{
    const QString exe = QStandardPaths::findExecutable(tool);
    if (!exe.isEmpty())
        QProcess::startDetached(exe, {folder});
}
} // namespace

FileAssociation::FileAssociation(const QString &dataHome, const QStringList &dataDirs)
    : m_dataHome(dataHome)
    , m_dataDirs(dataDirs)
{
    if (m_dataDirs.isEmpty())
        m_dataDirs = qEnvironmentVariable("XDG_DATA_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (m_dataDirs.isEmpty())
        m_dataDirs = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
    if (m_dataHome.isEmpty())
        m_dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (m_dataHome.isEmpty())
        m_dataHome = QDir::home().filePath(QStringLiteral(".local/share"));
}

QString FileAssociation::command(const QString &executable)
{
    return plainInExec(executable) ? executable + QStringLiteral(" %f") : QString();
}

QString FileAssociation::linkPath() const
{
    return QDir(m_dataHome).filePath(QStringLiteral("chengfeng/bin/chengfeng"));
}

bool FileAssociation::systemEntryExists() const
{
    for (const QString &dir : m_dataDirs)
        if (QFileInfo::exists(QDir(dir).filePath(QStringLiteral("applications/") + DesktopName)))
            return true;
    return false;
}

QString FileAssociation::desktopFilePath() const
{
    return QDir(m_dataHome).filePath(QStringLiteral("applications/") + DesktopName);
}

QString FileAssociation::mimeFilePath() const
{
    return QDir(m_dataHome).filePath(QStringLiteral("mime/packages/") + MimeFileName);
}

QString FileAssociation::currentCommand() const
{
    return execOf(desktopFilePath());
}

bool FileAssociation::systemEntryStarts(const QString &executable) const
{
    const QString self = QFileInfo(executable).canonicalFilePath();
    if (self.isEmpty())
        return false;
    for (const QString &dir : m_dataDirs) {
        const QString program = programOf(execOf(QDir(dir).filePath(QStringLiteral("applications/") + DesktopName)));
        if (!program.isEmpty() && QFileInfo(program).canonicalFilePath() == self)
            return true;
    }
    return false;
}

bool FileAssociation::update(const QString &executable)
{
    // Installed, the package's entry serves; one of the user's own, written by
    // a copy run from a build folder, would hide it.
    if (systemEntryExists()) {
        removeOwnEntry();
        return false;
    }
    QString wanted = command(executable);
    if (wanted.isEmpty()) {
        // A folder name with a space or a quote: reached through a link of plain name.
        const QString link = linkPath();
        if (command(link).isEmpty() || !QDir().mkpath(QFileInfo(link).absolutePath()))
            return false;
        if (QFileInfo(link).symLinkTarget() != QFileInfo(executable).absoluteFilePath()) {
            QFile::remove(link);
            if (!QFile::link(QFileInfo(executable).absoluteFilePath(), link))
                return false;
        }
        wanted = command(link);
    }
    // Paths here are case-sensitive, so the command is compared as it stands.
    if (currentCommand() == wanted && QFileInfo::exists(mimeFilePath()))
        return false;

    const QString mime = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <mime-type type=\"%1\">\n"
        "    <comment>澄枫WORD资料文档</comment>\n"
        "    <glob pattern=\"*.GZL\"/>\n"
        "    <glob pattern=\"*.gzl\"/>\n"
        "  </mime-type>\n"
        "</mime-info>\n").arg(MimeType);
    const QString desktop = QStringLiteral(
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=澄枫资料软件\n"
        "Comment=澄枫WORD资料文档\n"
        "Exec=%1\n"
        "Icon=chengfeng-records\n"
        "MimeType=%2;\n"
        "Terminal=false\n"
        "Categories=Office;\n").arg(wanted, MimeType);

    const bool ok = writeWhole(mimeFilePath(), mime.toUtf8()) && writeWhole(desktopFilePath(), desktop.toUtf8());
    if (!ok)
        return false;
    // The program's icon, when it is built in, for the entry and the task bar.
    QFile icon(QStringLiteral(":/icons/app.svg"));
    if (icon.open(QIODevice::ReadOnly))
        writeWhole(QDir(m_dataHome).filePath(QStringLiteral("icons/hicolor/scalable/apps/chengfeng-records.svg")),
                   icon.readAll());
    refresh(QStringLiteral("update-mime-database"), QDir(m_dataHome).filePath(QStringLiteral("mime")));
    refresh(QStringLiteral("update-desktop-database"), QDir(m_dataHome).filePath(QStringLiteral("applications")));
    return true;
}

void FileAssociation::removeOwnEntry() const
{
    // Only an entry of our own making: its Exec starts a program named chengfeng.
    if (QFileInfo(programOf(currentCommand())).fileName() != QLatin1String("chengfeng"))
        return;
    QFile::remove(desktopFilePath());
    QFile::remove(mimeFilePath());
    refresh(QStringLiteral("update-mime-database"), QDir(m_dataHome).filePath(QStringLiteral("mime")));
    refresh(QStringLiteral("update-desktop-database"), QDir(m_dataHome).filePath(QStringLiteral("applications")));
}

} // namespace cf
