#pragma once

#include <QString>
#include <stdexcept>

namespace cf {

// Every failure the user may see is one of these; what() is UTF-8 of message().
class Error : public std::runtime_error
{
public:
    explicit Error(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// A failure reported by the database engine, with its result code.
class DatabaseError : public Error
{
public:
    DatabaseError(const QString &message, int code);
    int code() const { return m_code; }

private:
    int m_code;
};

} // namespace cf
