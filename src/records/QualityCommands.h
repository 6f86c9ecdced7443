#pragma once

#include <functional>

namespace cf {

class TFrmChild;

// The quality-record commands of one project window: "生成报验表(&B)",
// "一次性统计(&S)" and "工程信息(&I)" (also opened for a new project).
// autoDate: the AutoDate setting as it is now.
void installQualityCommands(TFrmChild &window, std::function<bool()> autoDate);

// The same commands as the window runs them, for the main window and tests.
void runStatistics(TFrmChild &window, bool autoDate);
void buildInspectionApplication(TFrmChild &window);

} // namespace cf
