#pragma once

#include "data/Signers.h"

#include <QByteArrayList>
#include <QString>

namespace cf::cli {

// Where a command's passwords come from: the lines of a file descriptor given
// with --password-fd (one password a line, in the order the command asks), or
// the terminal, asked without echo. Never the command line.
class PasswordInput
{
public:
    // fdText: the value of --password-fd, empty for the terminal.
    explicit PasswordInput(const QString &fdText);
    // confirm: on the terminal the password is asked twice.
    SecretBytes next(const QString &prompt, bool confirm = false);

private:
    SecretBytes fromTerminal(const QString &prompt);
    int m_fd = -1;
    bool m_read = false;
    QByteArrayList m_lines;
};

} // namespace cf::cli
