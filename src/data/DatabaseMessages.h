#pragma once

#include <QString>

namespace cf {

// What a database file is to the user: it names the file in every message.
enum class FileKind { Project, Library, Reference, Other };

namespace dbmessages {

// "工程文件", "模板库", ...
QString kindName(FileKind kind);

// The sentence the user reads for a failure of the engine on path: code is
// the engine's result code (extended codes are understood), engineText its
// own message, which only a fault of the program itself (a statement the
// engine rejects) still shows.
QString forCode(int code, const QString &engineText, const QString &path, FileKind kind);

// What the message of a damaged project ends with: see what check finds.
QString projectDamagedAdvice();
// What check itself says instead, for path: its repair (with its backup), or,
// when that is what failed, a backup.
QString checkDamagedAdvice(const QString &path, bool repairing);

// A command on a connection that is not open (the file was refused or closed).
QString notConnected(const QString &path, FileKind kind);

// A hot journal that a read-only file cannot roll back.
QString needsRecovery(const QString &path, FileKind kind);

} // namespace dbmessages
} // namespace cf
