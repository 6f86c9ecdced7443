#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace cf::shell {

// Hands a file or web address to the desktop's default application. When the
// desktop cannot (no browser, no program for that kind of file) the user is
// told so through the prompter, at once or when the desktop's opener answers;
// nothing fails silently. False when it failed at once.
bool openExternally(const QUrl &url);

// What the user is told when url could not be opened.
QString openFailedMessage(const QUrl &url);

// The desktop's opener (xdg-open, else QDesktopServices::openUrl) or, for
// tests, another; an empty function restores the desktop's.
using UrlOpener = std::function<bool(const QUrl &)>;
void setUrlOpener(UrlOpener opener);

} // namespace cf::shell
