#include "HiddenOffice.h"

#include "base/Error.h"
#include "base/WorkDir.h"

#include <QDir>
#include <QStandardPaths>

namespace cf::cli {

HiddenOffice::HiddenOffice()
{
    if (WorkDir::path().isEmpty())
        WorkDir::create();
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir().mkpath(config);
    QString profile = QDir(config).filePath(QStringLiteral("office-profile-cli"));
    m_lock = std::make_unique<QLockFile>(profile + QStringLiteral(".lock"));
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        m_temporary = std::make_unique<QTemporaryDir>(WorkDir::path() + QStringLiteral("profile-XXXXXX"));
        if (!m_temporary->isValid())
            throw Error(QStringLiteral("无法创建临时文件夹：%1").arg(WorkDir::path()));
        profile = m_temporary->path();
    }
    OfficeProcess::Options options;
    options.profileDir = profile;
    options.headless = true;
    options.renewable = true;
    m_office = std::make_unique<OfficeProcess>(options);
    m_office->start();
    if (!m_office->waitUntilReady(options.startTimeoutMs))
        throw Error(m_office->errorString().isEmpty() ? OfficeProcess::notRunningMessage() : m_office->errorString());
    m_host = std::make_unique<LibreOfficeHost>(m_office.get(), LibreOfficeHost::Mode::Hidden);
}

HiddenOffice::~HiddenOffice()
{
    try {
        if (m_host && m_host->HasDocument())
            m_host->CloseDocument();
    } catch (...) {
    }
}

} // namespace cf::cli
