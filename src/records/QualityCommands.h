#pragma once

namespace cf {

class TFrmChild;

// The quality-record commands of one project window, as its items run them:
// "一次性统计(&S)" (autoDate: the AutoDate setting as it is now), "生成报验表(&B)"
// and "工程信息(&I)" (also opened for a new project).
void runStatistics(TFrmChild &window, bool autoDate);
void buildInspectionApplication(TFrmChild &window);
void showProjectInfo(TFrmChild &window);

} // namespace cf
