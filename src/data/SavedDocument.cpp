#include "data/SavedDocument.h"

#include "base/DiskSpace.h"
#include "base/WordCheck.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <sqlite3.h>

namespace cf::saved {

namespace {

word::Verdict verdictOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return word::Verdict::Damaged;
    // What the file system says it holds is what a read gets, to the byte.
    const qint64 size = QFileInfo(path).size();
    qint64 read = 0;
    char buffer[65536];
    for (qint64 n; (n = file.read(buffer, sizeof buffer)) > 0;)
        read += n;
    if (read != size || file.error() != QFileDevice::NoError)
        return word::Verdict::Short;
    const word::Check check = word::checkFile(path, size);
    switch (check.verdict) {
    case word::Verdict::NotWord:
        // A container of a word format without a word document in it (a
        // compound file with only its root, as a full disk leaves one) is not
        // what was saved; bytes of no known format (flat XML) pass on their size.
        return check.suffix.isEmpty() ? word::Verdict::Whole : word::Verdict::Damaged;
    case word::Verdict::Encrypted:
        return word::Verdict::Whole;
    default:
        return check.verdict;
    }
}

} // namespace

void requireWhole(const QString &path)
{
    const word::Verdict v = verdictOf(path);
    if (v == word::Verdict::Whole)
        return;
    const QFileInfo info(path);
    // A disk with room did not cut it: that is not said to be the cause.
    if (roomToSave(path))
        throw IncompleteSave(IncompleteMessage.arg(word::describe(v, info.fileName(), info.size(), false)));
    throw IncompleteSave(DiskFullMessage.arg(word::describe(v, info.fileName(), info.size()), info.absolutePath()));
}

bool isWhole(const QString &path)
{
    return verdictOf(path) == word::Verdict::Whole;
}

bool roomToSave(const QString &file)
{
    // Room for the file as it is and for the office's own working copy of it.
    const qint64 free = disk::freeBytes(file);
    const qint64 need = 2 * std::max<qint64>(QFileInfo(file).size(), 64 * 1024) + 256 * 1024;
    return free < 0 || free >= need;
}

void requireRoom(const QString &file)
{
    if (!roomToSave(file))
        throw IncompleteSave(NoRoomMessage.arg(QFileInfo(file).absolutePath()));
}

QString diskFullText(const Error &e, const QString &projectPath)
{
    const auto *db = dynamic_cast<const DatabaseError *>(&e);
    if (!db || (db->code() & 0xFF) != SQLITE_FULL)
        return {};
    return ProjectDiskFullMessage.arg(QFileInfo(projectPath).absolutePath());
}

} // namespace cf::saved
