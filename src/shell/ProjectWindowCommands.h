#pragma once

namespace cf {

class TFrmChild;

// Binds every item of a project window (its document toolbar and drop-downs,
// both tree menus, the double click on a template) to what it does, and opens
// the project information of a new project. Run once, on a new window.
void bindProjectWindowCommands(TFrmChild &window);

} // namespace cf
