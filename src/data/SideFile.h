#pragma once

#include <QString>

namespace cf {

// A database being built beside its destination (".NAME.part-PID" in the same
// folder), removed with its journal unless committed. Side files that killed
// runs left go when the next one starts.
class DatabaseSideFile
{
public:
    // Throws cf::Error when target's folder does not exist.
    explicit DatabaseSideFile(const QString &target);
    ~DatabaseSideFile();
    DatabaseSideFile(const DatabaseSideFile &) = delete;
    DatabaseSideFile &operator=(const DatabaseSideFile &) = delete;

    QString path() const { return m_path; }

    // Replaces the target in one step, so readers see the old file or the new one.
    void commit();

private:
    void discard();

    QString m_target;
    QString m_path;
    bool m_committed = false;
};

} // namespace cf
