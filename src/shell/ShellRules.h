#pragma once

#include "base/Prompter.h"

#include <QList>
#include <QPointer>
#include <QString>

class QAction;

namespace cf {

class Prompter;

// The commands that need a project window (dxBarGroupMain): enabled exactly
// while one exists.
class CommandGroup
{
public:
    void add(QAction *action);
    void update(bool projectWindowExists);
    bool isEnabled() const { return m_enabled; }
    QList<QAction *> actions() const;

private:
    QList<QPointer<QAction>> m_actions;
    bool m_enabled = false;
};

namespace shell {

inline const QString AlreadyOpenMessage = QStringLiteral("此文件当前已打开,已为你激活此文件的窗口");
inline const QString ExitQuestion = QStringLiteral("你真的要退出\"澄枫工程资料软件(Word版)\"吗？");
using cf::NotYetMessage;

// The open project window already shows path: its caption is the same text.
inline bool isAlreadyOpen(const QString &openCaption, const QString &path)
{
    return !openCaption.isEmpty() && openCaption == path;
}

// A command marked "document page only" acts only on the document page.
inline bool documentCommandActs(bool projectWindowExists, bool documentPageActive)
{
    return projectWindowExists && documentPageActive;
}

// 查找: which tree's find runs.
enum class FindTarget { None, Project, Template };
inline FindTarget findTarget(bool projectWindowExists, bool projectTreeFocus, bool templateTreeFocus)
{
    if (!projectWindowExists)
        return FindTarget::None;
    if (projectTreeFocus)
        return FindTarget::Project;
    if (templateTreeFocus)
        return FindTarget::Template;
    return FindTarget::None;
}

// The main window's close query: with no project window the user is asked.
bool mayCloseMainWindow(bool projectWindowExists, Prompter &prompter);

// The text of the recent-list message for a missing file.
QString missingRecentFileMessage(const QString &path);

} // namespace shell
} // namespace cf
