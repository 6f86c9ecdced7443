#pragma once

// What the window manager is told of a window, read back with xprop.
#include <QProcess>
#include <QRegularExpression>
#include <QWidget>

namespace cf::test {

// The window WM_TRANSIENT_FOR of window id names, 0 when none.
inline WId transientFor(WId window)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window), QStringLiteral("WM_TRANSIENT_FOR")});
    if (!xprop.waitForFinished(10000))
        return 0;
    const QString out = QString::fromLatin1(xprop.readAllStandardOutput());
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("window id # (0x[0-9a-fA-F]+)")).match(out);
    return m.hasMatch() ? WId(m.captured(1).toULongLong(nullptr, 16)) : 0;
}

} // namespace cf::test
