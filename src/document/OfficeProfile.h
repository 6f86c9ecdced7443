#pragma once

#include "document/UnoSupport.h"

#include <com/sun/star/uno/XComponentContext.hpp>

#include <QString>

namespace cf::officeprofile {

// The language of the office's own windows and dialogs in the private profile
// at profileDir (its UserInstallation folder): org.openoffice.Office.Linguistic/
// General UILocale in user/registrymodifications.xcu, read by the office when
// it starts. Other settings of the profile, and the language documents are
// written in (DefaultLocale), stay as they are. Written only when different;
// false when the file cannot be written.
bool setUiLocale(const QString &profileDir, const QString &locale);

// The same in a running office's configuration (kept at its next start);
// false when the office refused.
bool setUiLocale(const css::uno::Reference<css::uno::XComponentContext> &office, const QString &locale);

// Writer's toolbars, status bar, sidebar, rulers and paragraph ends off in a
// running office: the program shows the page only, and a frame builds every
// bar that is on, hidden or not, each time a document loads into it (a view
// setting changed after the load lays the view out again). False when the
// office refused.
bool hideWriterChrome(const css::uno::Reference<css::uno::XComponentContext> &office);

// What the office would do of its own accord, off in a running office: lists
// made of a line while typing (a form's 编号 line), inches where the system's
// locale is not metric, and the "help not installed" box of its dialogs'
// 帮助 buttons (they lead to helpPage, a local HTML file, instead). False when
// the office refused.
bool quietWriter(const css::uno::Reference<css::uno::XComponentContext> &office, const QString &helpPage);

// The interface language the profile asks for, empty when none.
QString profileUiLocale(const QString &profileDir);

// Any one setting of the profile (path as "/org.openoffice.Setup/L10N", name
// "ooLocale"), empty when the profile does not hold it.
QString setting(const QString &profileDir, const QString &path, const QString &name);

// The language of the program's office windows.
inline const QString UiLocale = QStringLiteral("zh-CN");

} // namespace cf::officeprofile
