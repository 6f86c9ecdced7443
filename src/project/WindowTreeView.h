#pragma once

#include "project/NodeTree.h"
#include "project/TFrmChild.h"

#include <QCoreApplication>
#include <QTreeView>

namespace cf {

// The project window as a long tree command sees it (adding documents, the
// statistics run): View is that command's view interface.
template <typename View>
class WindowTreeView : public View
{
public:
    explicit WindowTreeView(TFrmChild &window) : m_window(window) {}

    void focusNode(TreeNode *node) override
    {
        if (node)
            m_window.focusProjectNode(node);
    }
    void expandNode(TreeNode *node) override { m_window.expandProjectNode(node); }
    void repaint() override
    {
        m_window.projectTree()->viewport()->update();
        // Paint only: a click now would reach a half-made command.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    void openFocused(TreeNode *node) override
    {
        if (!node)
            return;
        m_window.focusProjectNode(node);
        m_window.openProjectNode();
    }

protected:
    TFrmChild &m_window;
};

} // namespace cf
