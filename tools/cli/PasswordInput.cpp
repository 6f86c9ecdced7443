/*
 * Gives a command its passwords one at a time, from a file descriptor or from the terminal. The
 * first call to next in descriptor mode reads the input to its end and splits it into m_lines;
 * that call and later ones take lines from the front, so callers must ask in the order in which
 * the lines were written. In terminal mode each call prompts afresh and nothing is kept. A
 * negative m_fd selects the terminal.
 */
#include "PasswordInput.h"

#include "Cli.h"

#include <QByteArray>

#include <cerrno>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace cf::cli {

namespace {

constexpr qsizetype MaxBytes = 64 * 1024;

void wipe(QByteArray &bytes)
{
    SecretBytes(std::move(bytes)).wipe();
}

} // namespace

PasswordInput::PasswordInput(const QString &fdText)
{
    if (fdText.isEmpty())
        return;
    bool ok = false;
    m_fd = fdText.toInt(&ok);
    // A failed toInt leaves 0, which would mean standard input, so ok has to be checked and not
    // just the sign.
    if (!ok || m_fd < 0)
        throw UsageError(QStringLiteral("--password-fd 要一个文件描述符的号码：%1").arg(fdText));
}

SecretBytes PasswordInput::next(const QString &prompt, bool confirm)
{
    if (m_fd < 0) {
        SecretBytes first = fromTerminal(prompt);
        if (confirm) {
            SecretBytes second = fromTerminal(QStringLiteral("再输入一次："));
            if (first.bytes() != second.bytes())
                throw Error(QStringLiteral("两次输入的密码不一样。"));
        }
        return first;
    }
    if (!m_read) {
        // Set before reading, so the descriptor is read at most once. After a failed read a
        // further call finds m_lines empty and throws, rather than reading on from the middle.
        m_read = true;
        QByteArray all;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            // A signal can interrupt the read before any data has arrived. That is no failure, and
            // the read is simply repeated.
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw Error(QStringLiteral("无法从文件描述符 %1 读取密码。").arg(m_fd));
            if (n == 0)
                break;
            all.append(buffer, n);
            // The limit of 65536 bytes is for all lines together. It stops an endless or mistaken
            // source from filling memory.
            if (all.size() > MaxBytes)
                throw Error(QStringLiteral("文件描述符 %1 给出的内容太长，不像密码。").arg(m_fd));
        }
        // Descriptors 0 to 2 stay open because the rest of the program may still use them. m_fd
        // keeps its value after the close, so later calls stay in descriptor mode.
        if (m_fd > STDERR_FILENO)
            ::close(m_fd);
        for (QByteArray &line : all.split('\n')) {
            if (line.endsWith('\r'))
                line.chop(1);
            m_lines.append(line);
            line.fill('\0');
        }
        wipe(all);
        // A final newline makes split return an extra empty piece, and only that one is dropped:
        // "old\nnew\n" gives two passwords. An empty line before it remains and counts as an empty
        // password. Empty input ends with no lines and the error below.
        if (!m_lines.isEmpty() && m_lines.last().isEmpty())
            m_lines.removeLast();
    }
    if (m_lines.isEmpty())
        throw Error(QStringLiteral("文件描述符 %1 没有给出足够的密码（每行一个）。").arg(m_fd));
    SecretBytes first(m_lines.takeFirst());
    // A new password is given twice, as on the terminal.
    if (confirm) {
        // A confirmed password uses up two lines. For a change from old to new the input is "old",
        // "new", "new", and the second call takes the last two.
        if (m_lines.isEmpty())
            throw Error(QStringLiteral("两次输入的密码不一样。"));
        SecretBytes second(m_lines.takeFirst());
        if (first.bytes() != second.bytes())
            throw Error(QStringLiteral("两次输入的密码不一样。"));
    }
    return first;
}

SecretBytes PasswordInput::fromTerminal(const QString &prompt)
{
    // Opening /dev/tty reaches the user even when standard input or output is redirected.
    // O_CLOEXEC keeps the descriptor from programs started later.
    const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (tty < 0)
        throw Error(QStringLiteral("没有终端可以输入密码：请用 --password-fd FD 从文件描述符给出密码。"));
    const QByteArray text = prompt.toUtf8();
    (void)!::write(tty, text.constData(), size_t(text.size()));
    termios saved {};
    const bool isTerminal = ::tcgetattr(tty, &saved) == 0;
    if (isTerminal) {
        termios quiet = saved;
        // ECHO off hides the typing, while ECHONL still shows the newline, so the next output
        // starts on a fresh line. The untouched copy in saved is what the terminal is set back to
        // after the loop.
        quiet.c_lflag &= tcflag_t(~ECHO);
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(tty, TCSANOW, &quiet);
    }
    QByteArray line;
    char c = 0;
    for (;;) {
        // One byte at a time, so nothing beyond the newline is taken from the terminal.
        const ssize_t n = ::read(tty, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || c == '\n')
            break;
        line.append(c);
        if (line.size() > MaxBytes)
            break;
    }
    if (isTerminal)
        ::tcsetattr(tty, TCSANOW, &saved);
    ::close(tty);
    if (line.endsWith('\r'))
        line.chop(1);
    return SecretBytes(std::move(line));
}

} // namespace cf::cli
