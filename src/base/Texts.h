#pragma once

#include <QString>

// Texts the user sees that more than one place shows: each lives here once.
namespace cf::texts {

// The main window's caption.
inline const QString ProductCaption = QStringLiteral("澄枫工程资料软件(Word版) 2011");
// The file dialogs' filter of project files (prompter form: caption|pattern).
inline const QString ProjectFileFilter = QStringLiteral("澄枫资料软件(*.GZL)|*.GZL");

// %1: the path.
inline const QString CannotWriteFile = QStringLiteral("无法写入文件：%1");
// %1: the seed's path.
inline const QString SeedMissing = QStringLiteral("找不到工程种子文件：%1");
inline const QString SeedIsTarget = QStringLiteral("不能把新工程保存为工程种子文件：%1");
// %1: the target, which is the project being copied.
inline const QString TargetIsTheProject = QStringLiteral("目标就是工程文件本身：%1");
// %1: the project's path, %2: the engine's message.
inline const QString CannotOpenProject = QStringLiteral("无法打开工程文件 %1：%2");
// %1: the node ID.
inline const QString NoSuchNode = QStringLiteral("工程中没有 ID 为 %1 的节点");

} // namespace cf::texts
