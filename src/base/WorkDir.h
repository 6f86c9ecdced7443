#pragma once

#include <QString>

namespace cf {

// The working folder of this run: a private CFTemp folder of this user inside
// the system temporary folder. Created at start, removed with its contents at exit.
class WorkDir
{
public:
    // Creates (or reuses, after checking it is ours and private) the folder.
    // Returns its path with a trailing '/'; throws cf::Error if none can be made.
    static QString create();
    static QString path();
    // path() + name
    static QString file(const QString &name);
    // Deletes the folder with everything in it; failures are silent.
    static void remove();
    // chengfeng-cli's working folders in the temporary folder: this, the process id, '-', random letters.
    static inline const QString CliFolderPrefix = QStringLiteral("CFTemp-cli-");

    // For tests: use this folder instead.
    static void setPath(const QString &path);

    // A private folder (0700) of this user that outlives the run, for copies of
    // documents that could not be stored. Path with a trailing '/'; throws
    // cf::Error if it cannot be made private.
    static QString recoveryFolder();
};

} // namespace cf
