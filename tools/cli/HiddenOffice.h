#pragma once

#include "document/LibreOfficeHost.h"
#include "document/OfficeProcess.h"
#include "document/RunOffice.h"
#include "project/DocumentCycle.h"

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
    OfficeProcess *office() { return m_office.office(); }

private:
    RunOffice m_office;
    std::unique_ptr<LibreOfficeHost> m_host;
};

} // namespace cf::cli
