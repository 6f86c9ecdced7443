#pragma once

// What the project window's two source files share: TFrmChild.cpp builds the
// window, TFrmChildTrees.cpp runs its trees.

#include "base/OpenWindows.h"
#include "document/DocumentHost.h"
#include "project/DocumentCycle.h"
#include "project/ProjectSession.h"
#include "project/TFrmChild.h"

#include <QAction>
#include <QCoreApplication>
#include <QHash>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QPointer>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QTreeView>

#include <memory>
#include <optional>

class QSplitter;

namespace cf {

struct TFrmChild::Private : ProjectView
{
    explicit Private(TFrmChild &w) : window(w) {}

    static constexpr int IndexPage = 0; // the start page
    static constexpr int WordPage = 1;  // the document

    // The integrity check run after opening; waited for when the window goes,
    // so no thread is still reading the file as the program ends.
    QPointer<QThread> damageCheck;

    TFrmChild &window;
    ProjectSession session;
    std::unique_ptr<DocumentHost> host;
    std::unique_ptr<DocumentCycle> cycle;
    // Keeps a repair from outside from replacing the file under the window.
    std::unique_ptr<instance::ProjectHold> hold;

    QTimer timerGc;
    QTimer timerMB;
    QTimer timerFile;                 // looks for another writer's commits while idle
    int commandsRunning = 0;          // a reread waits while a command holds nodes
    bool shown = false;
    bool closed = false;
    // The project opened (and its tree read, treeRead) before the window was shown.
    bool prepared = false;
    std::optional<ProjectSession::OpenResult> opened;
    bool treeRead = false;
    bool templateRead = false;
    bool templateStepRan = false; // TimerMB's step, which brings the last record back
    ProjectSession::OpenResult openSession(); // the project file opened, held while open
    int programmaticExpand = 0; // expansions the window makes itself move no focus
    QPoint dragStart;                 // where the left button went down on the project tree
    QPersistentModelIndex dragIndex;  // and on which node

    QWidget *hostPanel = nullptr;
    QSplitter *leftSplitter = nullptr;
    QSplitter *mainSplitter = nullptr;
    QHash<QString, QAction *> actions;
    QList<QAction *> officeGroup;         // dxBarGroupOffice
    QHash<QAction *, std::function<void()>> handlers;
    bool officeGroupEnabled = false;

    QAction *add(QWidget *owner, const QString &name, const QString &text)
    {
        auto *a = new QAction(text, owner);
        a->setObjectName(name);
        a->setEnabled(false);
        actions.insert(name, a);
        owner->addAction(a);
        return a;
    }

    void applyEnabled(QAction *a)
    {
        const bool built = handlers.contains(a);
        a->setEnabled(built && (!officeGroup.contains(a) || officeGroupEnabled));
    }

    // ProjectView
    void hideDocumentTab() override
    {
        window.m_tabDocuments->setCurrentIndex(IndexPage);
        window.m_tabDocuments->setTabVisible(WordPage, false);
    }
    void showDocumentTab(const QString &caption) override
    {
        window.m_tabDocuments->setTabText(WordPage, caption);
        window.m_tabDocuments->setTabVisible(WordPage, true);
        window.m_tabDocuments->setCurrentIndex(WordPage);
    }
    void setOfficeGroupEnabled(bool enabled) override
    {
        officeGroupEnabled = enabled;
        for (QAction *a : officeGroup)
            applyEnabled(a);
        // The drop-down buttons follow the group so their items can be seen.
        for (QAction *a : officeGroup)
            if (a->menu())
                a->setEnabled(enabled);
    }
    void setNewTableVisible(bool visible) override
    {
        actions.value(QStringLiteral("dxBarMBAddGrid"))->setVisible(visible);
    }
    void setSelectionText(const QString &text) override { emit window.selectionChanged(text); }
    void focusNode(TreeNode *node) override
    {
        if (node)
            window.focusProjectNode(node);
    }
    void expandNode(TreeNode *node) override { window.expandProjectNode(node); }
    void repaint() override
    {
        window.m_treeGC->viewport()->update();
        // Paint only: a click now would reach a half-made command.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    void openFocused(TreeNode *node) override
    {
        if (!node)
            return;
        window.focusProjectNode(node);
        window.openProjectNode();
    }
};

} // namespace cf
