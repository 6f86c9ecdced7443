#pragma once

#include <QByteArray>
#include <QString>

namespace cf {

class Connection;

// Copies that replace their target only once they are complete: the bytes go
// into a side file in the target's folder, which is then renamed over it.
namespace projectcopy {

// A consistent copy of an open database (SQLite's online backup) into target,
// encrypted with password. Throws cf::Error when the copy fails; the target is
// then untouched. A target that is the source file itself is left as it is.
void backup(Connection &source, const QString &target, const QByteArray &password);

// A byte copy of the seed file to target. Throws cf::Error when the seed is
// missing or cannot be read, the target is the seed itself, or the target
// cannot be written.
void copySeed(const QString &seed, const QString &target);

} // namespace projectcopy
} // namespace cf
