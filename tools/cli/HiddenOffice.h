#pragma once

#include "document/LibreOfficeHost.h"
#include "document/OfficeProcess.h"
#include "project/DocumentCycle.h"

#include <QLockFile>
#include <QTemporaryDir>

#include <memory>

namespace cf::cli {

// The hidden office of one run, on the tool's own profile (a temporary one
// when another run holds it), and the host on it. The host's document is
// closed however the command ends.
class HiddenOffice
{
public:
    HiddenOffice();
    ~HiddenOffice();
    HiddenOffice(const HiddenOffice &) = delete;
    HiddenOffice &operator=(const HiddenOffice &) = delete;
    LibreOfficeHost &host() { return *m_host; }
    OfficeProcess *office() { return m_office.get(); }

private:
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QTemporaryDir> m_temporary;
    std::unique_ptr<OfficeProcess> m_office;
    std::unique_ptr<LibreOfficeHost> m_host;
};

} // namespace cf::cli
