#pragma once

#include "base/Progress.h"

// The progress window (进度显示) of the loops that report through base/Progress.h.
// At most one exists; while it is shown every other top-level window is disabled.
// Without a widget application (GUI-less tests) it shows nothing.
namespace cf {

// Installs the window as the progress view; once is enough, again is harmless.
void InstallProgressWindow();

// A loop that may end early: the window gets a button with caption (and Esc)
// that asks it to stop; the loop asks ProgressStopRequested() between its steps.
void SetProgressStoppable(const QString &caption);
bool ProgressStopRequested();

} // namespace cf
