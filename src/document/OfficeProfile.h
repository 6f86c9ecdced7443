#pragma once

#include <QString>

namespace cf::officeprofile {

// The language of the office's own windows and dialogs in the private profile
// at profileDir (its UserInstallation folder): org.openoffice.Setup/L10N
// ooLocale in user/registrymodifications.xcu. Other settings of the profile,
// and the language documents are written in, stay as they are. Written only
// when different; false when the file cannot be written.
bool setUiLocale(const QString &profileDir, const QString &locale);

// The ooLocale the profile holds, empty when none.
QString uiLocale(const QString &profileDir);

// The language of the program's office windows.
inline const QString UiLocale = QStringLiteral("zh-CN");

} // namespace cf::officeprofile
