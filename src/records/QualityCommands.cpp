#include "records/QualityCommands.h"

#include "document/DocumentHost.h"
#include "project/DocumentCycle.h"
#include "project/ProjectSession.h"
#include "project/TFrmChild.h"
#include "records/InspectionApplication.h"
#include "records/StatisticsRun.h"
#include "records/TFrmGcInfo.h"

#include <QCoreApplication>
#include <QTreeView>

namespace cf {

namespace {

class WindowStatisticsView : public StatisticsView
{
public:
    explicit WindowStatisticsView(TFrmChild &window) : m_window(window) {}

    void focusNode(TreeNode *node) override
    {
        if (node)
            m_window.focusProjectNode(node);
    }
    void expandNode(TreeNode *node) override { m_window.expandProjectNode(node); }
    void pump() override
    {
        m_window.projectTree()->viewport()->update();
        // Paint only: a click now would reach a half-made run.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    void openFocused(TreeNode *node) override
    {
        if (!node)
            return;
        m_window.focusProjectNode(node);
        m_window.cxTreeGCClick();
    }

private:
    TFrmChild &m_window;
};

} // namespace

void dxBarFBFxSumClick(TFrmChild &window, bool autoDate)
{
    WindowStatisticsView view(window);
    StatisticsRun run(window.session(), window.cycle(), view);
    run.setAutoDate(autoDate);
    run.dxBarFBFxSumClick();
}

void dxBarBuildBYBClick(TFrmChild &window)
{
    if (DocumentHost *host = window.host())
        dxBarBuildBYBClick(window.session(), *host, window.focusedProjectNode());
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
