#include "shell/ShellRules.h"

#include "base/Prompter.h"

#include <QAction>

namespace cf {

void CommandGroup::add(QAction *action)
{
    m_actions << action;
    action->setEnabled(m_enabled);
}

void CommandGroup::update(bool projectWindowExists)
{
    m_enabled = projectWindowExists;
    for (const QPointer<QAction> &a : std::as_const(m_actions)) {
        if (a)
            a->setEnabled(m_enabled);
    }
}

QList<QAction *> CommandGroup::actions() const
{
    QList<QAction *> out;
    for (const QPointer<QAction> &a : m_actions) {
        if (a)
            out << a.data();
    }
    return out;
}

namespace shell {

bool mayCloseMainWindow(bool projectWindowExists, Prompter &prompter)
{
    if (projectWindowExists)
        return true;
    return prompter.question(ExitQuestion, QStringLiteral("提示"));
}

QString missingRecentFileMessage(const QString &path)
{
    return QStringLiteral("文件：\n\r%1\n\r文件不存在,请重新检查后再试？").arg(path);
}

} // namespace shell
} // namespace cf
