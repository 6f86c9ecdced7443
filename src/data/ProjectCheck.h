#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace cf {

class ProjectFile;

// The consistency of a project file beyond what the engine checks: the tree
// the readers rely on, the stored documents and the IDs.
namespace projectcheck {

struct Problem
{
    QString kind;   // integrity, duplicate-id, non-numeric-id, lastid-behind, missing-parent, cycle, not-a-document, statistics-folders
    QString id;     // the row concerned, empty for the whole file
    QString detail; // for the user
};

std::vector<Problem> check(ProjectFile &project);

inline const QString RecoveredFolderName = QStringLiteral("恢复的节点");

// In one write transaction: rows that cannot be reached from the root go under
// a folder "恢复的节点" below the root, extra statistics folders become plain
// folders, IDs stored as numeric text become numbers, indexes are rebuilt.
// What cannot be fixed without losing data is left. Returns what was done.
QStringList repair(ProjectFile &project);

} // namespace projectcheck
} // namespace cf
