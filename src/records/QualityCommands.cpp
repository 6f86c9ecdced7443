#include "records/QualityCommands.h"

#include "document/DocumentHost.h"
#include "project/DocumentCycle.h"
#include "project/ProjectSession.h"
#include "project/TFrmChild.h"
#include "records/InspectionApplication.h"
#include "records/StatisticsRun.h"
#include "records/TFrmGcInfo.h"

namespace cf {

void dxBarFBFxSumClick(TFrmChild &window, bool autoDate)
{
    StatisticsRun run(window.session(), window.cycle(), window.view());
    run.setAutoDate(autoDate);
    run.dxBarFBFxSumClick();
}

void dxBarBuildBYBClick(TFrmChild &window)
{
    if (window.host())
        dxBarBuildBYBClick(window.session(), window.cycle(), window.focusedProjectNode());
}

void installQualityCommands(TFrmChild &window, std::function<bool()> autoDate)
{
    TFrmChild *w = &window;
    TFrmChild::setProjectInfoDialog([](TFrmChild &c) { TFrmGcInfo::run(c.session(), &c); });
    window.setActionHandler(QStringLiteral("dxBarGcInfo"), [w] { TFrmGcInfo::run(w->session(), w); });
    if (window.host()) {
        window.setActionHandler(QStringLiteral("dxBarFBFxSum"), [w, autoDate] { dxBarFBFxSumClick(*w, autoDate && autoDate()); });
        window.setActionHandler(QStringLiteral("dxBarBuildBYB"), [w] { dxBarBuildBYBClick(*w); });
    }
}

} // namespace cf
