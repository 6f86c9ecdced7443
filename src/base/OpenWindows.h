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

// Whether a and b are one file (the same file system object; paths need not match).
bool sameFile(const QString &a, const QString &b);

} // namespace cf::instance
