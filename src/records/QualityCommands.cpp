#include "records/QualityCommands.h"

#include "document/DocumentHost.h"
#include "project/DocumentCycle.h"
#include "project/ProjectSession.h"
#include "project/TFrmChild.h"
#include "records/InspectionApplication.h"
#include "records/StatisticsRun.h"
#include "records/TFrmGcInfo.h"

namespace cf {

void runStatistics(TFrmChild &window, bool autoDate)
{
    StatisticsRun run(window.session(), window.cycle(), window.view());
    run.setAutoDate(autoDate);
    run.run();
}

void buildInspectionApplication(TFrmChild &window)
{
    if (window.host())
        buildInspectionApplication(window.session(), window.cycle(), window.focusedProjectNode());
}

void showProjectInfo(TFrmChild &window)
{
    TFrmGcInfo::run(window.session(), &window);
}

} // namespace cf
