#pragma once

#include <QString>

#include <memory>

class QLockFile;
class QTemporaryDir;

namespace cf {

class OfficeProcess;

// The hidden office of one long run alone (an export, a print, statistics of
// many records): headless, renewable (see OfficeProcess::renew), on a profile
// of the user's configuration named profileName, or on a temporary one while
// another run holds that profile. Started and connected by the constructor,
// which throws cf::Error when it does not come up; ended with the object.
class RunOffice
{
public:
    explicit RunOffice(const QString &profileName);
    ~RunOffice();
    RunOffice(const RunOffice &) = delete;
    RunOffice &operator=(const RunOffice &) = delete;

    OfficeProcess *office() const { return m_office.get(); }

    // Records a long run makes between two starts of its office: the office's
    // memory grows with every document it has had, closed or not.
    static constexpr int DefaultRenewEvery = 250;
    // The profile of the offices the window's long runs start beside its own.
    static inline const QString WindowProfile = QStringLiteral("office-profile-run");
    static int renewEvery();
    // 0: the default again.
    static void setRenewEvery(int records);

private:
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QTemporaryDir> m_temporary;
    std::unique_ptr<OfficeProcess> m_office;
};

} // namespace cf
