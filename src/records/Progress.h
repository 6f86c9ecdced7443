#pragma once

#include <QString>

// The progress window of long loops on the user-interface thread. At most one
// exists; while it is shown every other top-level window is disabled. Without a
// widget application (command-line tool, GUI-less tests) these do nothing.
namespace cf {

void ShowProgress(const QString &title, int max);
void CloseProgress();
void SetProgressPosition(int value);
void StepProgress(int count);
void SetProgressTitle(const QString &text);
void SetProgressDetail(const QString &text);
void SetProgressTitleMax(const QString &text, int max);

// A loop that may end early: the window gets a button with caption (and Esc)
// that asks it to stop; the loop asks ProgressStopRequested() between its steps.
void SetProgressStoppable(const QString &caption);
bool ProgressStopRequested();

// The command-line tool has a widget application (the office needs one) but no
// windows to show progress over: it turns the window off.
void SetProgressWindowEnabled(bool enabled);

} // namespace cf
