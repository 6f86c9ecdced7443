// check: the consistency of a project file, and its repair.
#include "Cli.h"
#include "ProjectAccess.h"

#include "base/Error.h"
#include "base/OpenWindows.h"
#include "data/ContentIndex.h"
#include "data/DatabaseMessages.h"
#include "data/Passwords.h"
#include "data/ProjectCheck.h"
#include "data/ProjectCopy.h"
#include "project/ProjectSession.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <optional>

namespace cf::cli {

namespace {

const QString Usage = QStringLiteral("PROJECT.GZL [--repair] [--json]");

void printProblems(const std::vector<projectcheck::Problem> &problems, bool json)
{
    JsonRows rows({QStringLiteral("kind"), QStringLiteral("id"), QStringLiteral("detail")});
    for (const projectcheck::Problem &p : problems) {
        if (json)
            rows.add({p.kind, p.id.isEmpty() ? QVariant() : QVariant(p.id), p.detail});
        else
            printRow({p.kind, p.id, p.detail});
    }
    if (json)
        rows.print();
}

int runCheck(const QStringList &argsIn)
{
    QStringList args = argsIn;
    const bool repair = takeFlag(args, QStringLiteral("--repair"));
    const bool json = takeFlag(args, QStringLiteral("--json"));
    expectArgs(args, 1, QStringLiteral("check"), Usage);
    // A repair replaces the file: a window that has it open would go on
    // writing into the one replaced, and its edits would be lost.
    if (repair && instance::isProjectOpen(args[0]))
        throw Error(instance::openInWindowMessage(args[0], QStringLiteral("修复")));
    // Also when the window runs under another HOME or runtime folder, where
    // its socket is not found: it holds the file itself.
    std::optional<instance::ReplacingHold> hold;
    if (repair)
        hold.emplace(args[0], QStringLiteral("修复"));
    ProjectSession session;
    try {
        if (repair)
            session.open(args[0], ProjectSession::Repair);
        else
            session.open(args[0], ProjectSession::ReadOnly);
    } catch (const DatabaseError &e) {
        // The advice of a damaged file is to run check: this is check.
        QString message = e.message();
        message.replace(dbmessages::projectDamagedAdvice(), dbmessages::checkDamagedAdvice(args[0], repair));
        throw DatabaseError(message, e.code());
    }
    ProjectFile &project = session.project();
    std::vector<projectcheck::Problem> problems = projectcheck::check(project);
    printProblems(problems, json);
    // The content index is made from the records alone: no backup needed.
    if (repair && problems.empty() && content::hasTables(project.connection()))
        content::rebuild(project.connection());
    if (!repair || problems.empty())
        return problems.empty() ? 0 : 1;

    // The file as it was stays beside it, whatever the repair does.
    const QFileInfo info(args[0]);
    const QString backup = info.absoluteDir().filePath(
        QStringLiteral("%1.%2.备份").arg(info.fileName(), QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    if (QFileInfo::exists(backup))
        throw Error(QStringLiteral("备份文件已存在：%1").arg(backup));
    // Byte for byte: the engine's own copy stops at the first damaged page.
    projectcopy::copyBytes(project.connection(), backup);
    std::fprintf(stderr, "%s\n", QStringLiteral("备份：%1").arg(backup).toLocal8Bit().constData());
    try {
        for (const QString &line : projectcheck::repair(project))
            std::fprintf(stderr, "%s\n", (QStringLiteral("修复：") + line).toLocal8Bit().constData());
    } catch (const DatabaseError &) {
        // The check above has said what is damaged; pointing back to it would go round in circles.
        throw Error(QStringLiteral("修复无法进行：%1 有数据页已损坏（见上面检查发现的问题），损坏的页无法修复，"
                                   "修复前的文件已备份为 %2。请从更早的备份恢复，或把还能读出的资料取出：\n"
                                   "chengfeng-cli tree %1 列出还能读出的节点，chengfeng-cli dump %1 节点号 输出文件 逐个取出它们的文档"
                                   "（只读，不写工程文件）；程序的窗口能打开它时（会提示损坏，不再写入它），也可以用 导出PDF。")
                        .arg(args[0], backup));
    }
    const std::vector<projectcheck::Problem> left = projectcheck::check(project);
    for (const projectcheck::Problem &p : left)
        std::fprintf(stderr, "%s\n", (QStringLiteral("仍有问题：") + p.detail).toLocal8Bit().constData());
    return left.empty() ? 0 : 1;
}

const Registrar reg({QStringLiteral("check"), Usage, QStringLiteral("检查工程文件（--repair：修复）"),
                     QStringLiteral("每行一个问题，制表符分隔：类别、ID、说明；有问题时退出码为 1。\n"
                                    "类别：integrity（数据库完整性）、duplicate-id、non-numeric-id、lastid-behind、\n"
                                    "missing-parent、cycle、not-a-document、statistics-folders、\n"
                                    "no-auto-vacuum（没有启用自动清理的文件，工程树读得慢）。\n"
                                    "--repair 先在工程文件旁写一份备份，再在一个事务中修复能安全修复的问题：\n"
                                    "无法从根节点到达的节点移到根节点下的文件夹“恢复的节点”，多余的统计文件夹改为普通文件夹，\n"
                                    "以文字保存的数字 ID 改存为数字，重建索引；没有启用自动清理的文件复制为启用自动清理的副本\n"
                                    "（同一密码），再一步替换原文件（转换时不要在程序窗口中打开这个工程）。\n"
                                    "修复的内容和剩下的问题写在标准错误上；全部修复时退出码为 0。\n"
                                    "--json：一个 JSON 数组，每个问题一个对象 {kind, id, detail}（id 是文字，没有时为 null）。"),
                     runCheck});

} // namespace
} // namespace cf::cli
