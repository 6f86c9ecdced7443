#pragma once

#include <QByteArray>
#include <QString>

namespace cf::instance {

// The running program's single-instance socket: CHENGFENG_INSTANCE when set
// (tests); else a socket in a private folder of the user's own: the runtime
// folder when it is ours and private, else one in the user's cache folder.
QString socketName();

// A folder only this user can enter: a real directory (no link), ours, mode 0700.
bool isPrivateFolder(const QString &path);

// Asked of the running program: "project PATH\n"; it answers OpenAnswer when
// its window has that project file open, else ClosedAnswer.
inline const QByteArray ProjectRequest = "project ";
inline const QByteArray OpenAnswer = "open\n";
inline const QByteArray ClosedAnswer = "closed\n";

// Whether a window of the running program (of this user) has the project at
// path open. False when none runs or it does not answer in time.
bool isProjectOpen(const QString &path, const QString &socket = socketName());

// The window's shared hold on the project file it has open (a BSD flock on a
// descriptor of its own, for as long as the project is open). It does not
// touch the engine's own locks, and it is seen whatever the environment of
// whoever asks: the socket is found through HOME and XDG_RUNTIME_DIR, the
// hold through the file.
class ProjectHold
{
public:
    explicit ProjectHold(const QString &path);
    ~ProjectHold();
    ProjectHold(const ProjectHold &) = delete;
    ProjectHold &operator=(const ProjectHold &) = delete;

private:
    int m_fd = -1;
};

// Taken by whatever replaces a project file in place: an exclusive hold, kept
// until it goes. held() is false when another process holds the file (a
// window has it open); a path that is no file yet counts as free.
class ExclusiveHold
{
public:
    explicit ExclusiveHold(const QString &path);
    ~ExclusiveHold();
    ExclusiveHold(const ExclusiveHold &) = delete;
    ExclusiveHold &operator=(const ExclusiveHold &) = delete;
    bool held() const { return m_held; }

private:
    int m_fd = -1;
    bool m_held = true;
};

// Taken by whatever replaces or removes a whole project file, for as long as
// it does (a new project over an old one, a copy, 另存为, a repair): throws
// cf::Error with openInWindowMessage while a window holds the file.
class ReplacingHold
{
public:
    // action: what is refused, "覆盖" or "修复".
    ReplacingHold(const QString &path, const QString &action);

private:
    ExclusiveHold m_hold;
};

// The refusal of action on the project at path, which a window has open.
QString openInWindowMessage(const QString &path, const QString &action);

// Whether a and b are one file (the same file system object; paths need not match).
bool sameFile(const QString &a, const QString &b);

} // namespace cf::instance
