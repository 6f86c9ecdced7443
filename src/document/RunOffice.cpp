/*
 * Starts an office for one long run under a profile lock, falls back to a temporary profile when
 * the lock is taken, and keeps the process-wide count of records between renewals.
 */
#include "document/RunOffice.h"

#include "base/Error.h"
#include "base/WorkDir.h"
#include "document/OfficeProcess.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace cf {

namespace {
int &renewInterval()
{
    static int records = RunOffice::DefaultRenewEvery;
    return records;
}
} // namespace

int RunOffice::renewEvery()
{
    return renewInterval();
}

void RunOffice::setRenewEvery(int records)
{
    renewInterval() = records > 0 ? records : DefaultRenewEvery;
}

RunOffice::RunOffice(const QString &profileName)
{
    if (WorkDir::path().isEmpty())
        WorkDir::create();
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir().mkpath(config);
    QString profile = QDir(config).filePath(profileName);
    // One office per profile: a second run at the same time takes a temporary one.
    m_lock = std::make_unique<QLockFile>(profile + QStringLiteral(".lock"));
    // 0 turns off staleness by age: a run may hold the profile far longer than QLockFile's default
    // of 30 seconds.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        m_temporary = WorkDir::folder(QStringLiteral("profile-"));
        profile = m_temporary->path();
    }
    OfficeProcess::Options options;
    options.profileDir = profile;
    options.headless = true;
    options.renewable = true;
    m_office = std::make_unique<OfficeProcess>(options);
    m_office->start();
    // A throw here skips the destructor, but members are destroyed in reverse order of
    // declaration, so the office still goes before its folder and lock.
    if (!m_office->waitUntilReady(options.startTimeoutMs))
        throw Error(m_office->errorString().isEmpty() ? OfficeProcess::notRunningMessage() : m_office->errorString());
}

// The office goes before its profile's lock and temporary folder.
RunOffice::~RunOffice()
{
    m_office.reset();
}

} // namespace cf
