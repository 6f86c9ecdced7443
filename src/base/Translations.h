#pragma once

namespace cf {

// Loads Qt's own Chinese texts (file dialogs, message-box buttons) into the
// running application. The program speaks Chinese whatever the desktop's
// language, so Qt's texts do too. Call once after the application object is
// made; false when Qt's translations are not installed.
bool installQtTranslations();

} // namespace cf
