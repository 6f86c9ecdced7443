#pragma once

#include <QString>

#include <memory>

class QTemporaryDir;

namespace cf {

// The working folder of this run: a private CFTemp folder of this user inside
// the system temporary folder, named with the process id. Created at start,
// removed with its contents at exit.
class WorkDir
{
public:
    // Creates (or reuses, after checking it is ours and private) the folder.
    // Returns its path with a trailing '/'; throws cf::Error if none can be made.
    static QString create();
    static QString path();
    // path() + name
    static QString file(const QString &name);
    // A private folder of one run's files inside this one (made first when
    // there is none yet), named prefix and random letters, removed with the
    // object; throws cf::Error when it cannot be made.
    static std::unique_ptr<QTemporaryDir> folder(const QString &prefix);
    // Deletes the folder with everything in it; failures are silent.
    static void remove();
    // chengfeng-cli's working folders in the temporary folder: this, the process id, '-', random letters.
    static inline const QString CliFolderPrefix = QStringLiteral("CFTemp-cli-");
    // The office host's folder of links when there is no working folder: the same form.
    static inline const QString LinkFolderPrefix = QStringLiteral("CFLinks-");
    // The office's pipe of a run of ours: this, the process id, '-', random letters.
    static QString officePipePrefix();
    // Removes what ended runs of this user left: working folders (plain copies
    // of encrypted documents among them), link folders and the office's pipes.
    // What running processes hold stays.
    static void removeLeftovers();

    // For tests: use this folder instead.
    static void setPath(const QString &path);

    // A private folder (0700) of this user that outlives the run, for copies of
    // documents that could not be stored. Path with a trailing '/'; throws
    // cf::Error if it cannot be made private.
    static QString recoveryFolder();
};

} // namespace cf
