#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace cf {

class Connection;
class ProjectFile;

// The consistency of a project file beyond what the engine checks: the tree
// the readers rely on, the stored documents and the IDs.
namespace projectcheck {

struct Problem
{
    QString kind;   // integrity, duplicate-id, non-numeric-id, lastid-behind, missing-parent, cycle, not-a-document, statistics-folders, no-auto-vacuum
    QString id;     // the row concerned, empty for the whole file
    QString detail; // for the user
};

std::vector<Problem> check(ProjectFile &project);

// The damage the engine's integrity check finds (the integrity findings of
// check), read only; empty for a whole file.
QStringList damage(ProjectFile &project);
// damage() on a connection of its own, for reading, to path: for a thread
// other than the one that has the project open.
QStringList damage(const QString &path);

// The engine's integrity report (its rows, each of one or more lines) as
// findings for the user: a count first, then one finding a line; empty for "ok".
QStringList integrityFindings(const QStringList &report);

inline const QString RecoveredFolderName = QStringLiteral("恢复的节点");

// In one write transaction: rows that cannot be reached from the root go under
// a folder "恢复的节点" below the root, extra statistics folders become plain
// folders, IDs stored as numeric text become numbers, indexes are rebuilt.
// What cannot be fixed without losing data is left. Returns what was done.
// A file without auto-vacuum is then converted (convertToAutoVacuum).
QStringList repair(ProjectFile &project);

// Whether the file keeps auto-vacuum's pointer map, which lets a read of the
// tree step over the documents' pages (without it the tree loads about ten times slower).
bool hasPointerMap(Connection &db);
inline const QString NoAutoVacuumMessage = QStringLiteral(
    "工程文件没有启用自动清理（auto_vacuum）：打开和列出工程树约慢十倍；chengfeng-cli check --repair 可以转换");

// Copies the project into a side file with auto-vacuum, with the same key and
// cipher settings, and puts it in place of the file in one rename; the project
// is then open on the new file. Writers are held off for the whole copy. Any
// failure throws and leaves the file as it was. The file must not be open in
// the window meanwhile: a connection open on the old file keeps writing there.
void convertToAutoVacuum(ProjectFile &project);
// The conversion's copy is built beside the file as this, the process id, '-', letters.
inline const QString SideFilePrefix = QStringLiteral(".cf-convert-");
// The backup before a repair (and every copy of an open project) is built the same way.
inline const QString CopySideFilePrefix = QStringLiteral(".cf-copy-");
// Removes the copies that killed conversions and backups left beside projectPath.
void removeLeftovers(const QString &projectPath);

} // namespace projectcheck
} // namespace cf
