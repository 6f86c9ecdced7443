#include "records/Progress.h"

// Placeholder until the progress window lands: every operation does nothing.
namespace cf {
void ShowProgress(const QString &, int) {}
void CloseProgress() {}
void SetProgressPosition(int) {}
void StepProgress(int) {}
void SetProgressTitle(const QString &) {}
void SetProgressDetail(const QString &) {}
void SetProgressTitleMax(const QString &, int) {}
} // namespace cf
