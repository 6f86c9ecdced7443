#include "HiddenOffice.h"

namespace cf::cli {

HiddenOffice::HiddenOffice()
    : m_office(QStringLiteral("office-profile-cli"))
    , m_host(std::make_unique<LibreOfficeHost>(m_office.office(), LibreOfficeHost::Mode::Hidden))
{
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
