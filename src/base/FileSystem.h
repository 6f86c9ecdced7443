#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace cf::instance {
class ReplacingHold;
}

namespace cf::fs {

// A file written for the user, put in place whole or not at all. The bytes go
// into a temporary file beside the target; every write, the fsync and the close
// are checked, and only then does the temporary file replace the target in one
// rename. An existing target that is not a regular file (a symbolic link, a
// folder, a device, a pipe) or that may not be written is refused before
// anything is written: a link is never followed nor replaced. So is a file a
// window of the program holds (a project it has open, instance::ProjectHold);
// a replaced file is held exclusively until the OutputFile goes. A new file gets
// the mode the umask leaves, a replaced one keeps its mode and, where allowed,
// its owner. Errors throw cf::Error with the
// reason, a full disk said as such; the temporary file is then removed and the
// target is as it was.
class OutputFile
{
public:
    explicit OutputFile(const QString &target);
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // The file that is replaced, as an absolute path.
    QString target() const { return m_target; }
    // The name the user gave.
    QString displayName() const { return m_given; }

    void write(const char *data, qint64 size);
    void write(const QByteArray &bytes) { write(bytes.constData(), bytes.size()); }

    // For a writer that takes a file name (SQLite): the temporary file, which
    // that writer fills; commit() then syncs what it left.
    QString handOver();

    // Puts the file in place. check, when given, sees the complete temporary
    // file (synced and closed) first and throws to keep the target as it was.
    void commit(const std::function<void(const QString &written)> &check = {});

private:
    void flush();
    void discard();

    QString m_given;
    QString m_target;
    QString m_temp;
    int m_fd = -1;
    std::unique_ptr<instance::ReplacingHold> m_hold; // the replaced file, until this goes
    bool m_handedOver = false;
    bool m_committed = false;
    bool m_replaces = false;
    unsigned m_mode = 0;
    unsigned m_uid = 0, m_gid = 0;
    QByteArray m_buffer;
};

// bytes into target through an OutputFile.
void writeFile(const QString &target, const QByteArray &bytes);

// Refuses target as OutputFile does, without writing anything: for a run that
// should fail before its work, not after it. Returns the path that would be replaced.
QString checkTarget(const QString &target);

// What a failed system call's errno says, in the user's words (the C
// library's own texts are English); the number with its text when it is rare.
QString systemErrorText(int error);

// The message for a write to path that failed with errno error.
QString writeError(const QString &path, int error);

// Why a file that another program wrote (written: what it left, perhaps
// nothing) may be short: the disk is (nearly) full or the file reached this
// process's size limit, said for target. Empty when neither.
QString spaceProblem(const QString &written, const QString &target);

// Whether both paths name one existing file, however spelled: through links,
// another spelling of the folder, or a hard link.
bool sameFile(const QString &a, const QString &b);

// Puts from in place of to in one step (rename over it), so a reader or a crash
// finds the old file or the new one, never none. Anything but a regular file
// at to (a link, a folder, a device) is refused. Throws cf::Error.
void replaceWith(const QString &from, const QString &to);

// Makes the folder path (its parent exists), or takes it as it is when a real
// folder stands there; a link or anything else at that name is refused, so
// nothing is written through a link inside a folder the user chose. Throws cf::Error.
void makeFolder(const QString &path);

// Removes what processes of this user that have ended left in folder: files and
// folders named prefix, a process id, then anything ("prefix1234-x"). Entries
// of running processes and of other users stay. Several prefixes are looked
// for in one reading of the folder.
void removeLeftovers(const QString &folder, const QString &prefix);
void removeLeftovers(const QString &folder, const QStringList &prefixes);

// The suffix a word-processor file's first bytes (80 are enough) show it to
// have: "doc", "rtf", "odt" or "docx"; empty when they show none of these.
QString wordSuffixOf(const QByteArray &head);

} // namespace cf::fs
