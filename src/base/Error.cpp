#include "base/Error.h"

namespace cf {

Error::Error(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

DatabaseError::DatabaseError(const QString &message, int code)
    : Error(message)
    , m_code(code)
{
}

} // namespace cf
