// volumes: the archive volumes of a project, one PDF each.
#include "Cli.h"
#include "HiddenOffice.h"
#include "OutputProgress.h"
#include "ProjectAccess.h"
#include "SignOptions.h"

#include "base/Error.h"
#include "project/ProjectSession.h"
#include "records/ArchiveVolumes.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <cstdio>
#include <unistd.h>

namespace cf::cli {

namespace {

// Binds the records of a project, or those below chosen nodes, into archive volumes. The options
// are read and checked first, then the records are selected, converted to PDF, marked as photos
// where asked and divided into a plan, which is either listed or written out. A VolumeProgress
// follows both the conversion and the writing: it keeps one changing status line on standard error
// and prints a row on standard output for each volume written.
const QString Usage = QStringLiteral("PROJECT.GZL OUTDIR [--node ID …] [--by division|folder|one] [--pages N] [--pdfa] "
                                     "[--plan] [--photos ID …] [--archive-no TEXT] [--retention TEXT] [--secrecy TEXT] ")
                      + CertificateUsage;

// Progress on a terminal only; standard output carries the volumes.
class VolumeProgress : public VolumeObserver
{
public:
    // The index counts from 0 and is shown from 1: index 0 of 12 reads [1/12].
    bool starting(int index, int total, const QString &name) override
    {
        show(QStringLiteral("[%1/%2] %3").arg(index + 1).arg(total).arg(name));
        return true;
    }
    bool writing(int index, int total, const QString &label) override
    {
        show(QStringLiteral("正在组卷 [%1/%2] %3").arg(index + 1).arg(total).arg(label));
        return true;
    }
    // Each volume as it is done: a run that fails later has said what it wrote.
    // Signed, when asked, before it is said to be there.
    const pdfsign::Certificate *certificate = nullptr;

    void written(const VolumeFile &f) override
    {
        // An Error from signing leaves before the row is printed, so a volume whose signing failed
        // is not listed as done.
        if (certificate)
            pdfsign::signFile(f.file, *certificate);
        // The status line has no line end; without this the row would land behind it when both
        // streams share a terminal.
        clear();
        printRow({f.file, QString::number(f.records), QString::number(f.pages)});
    }
    // On the error stream: standard output lists only the volumes.
    void leftOver(const QStringList &removed, const QStringList &kept) override
    {
        clear();
        const QByteArray text = (leftOverText(removed, kept).mid(2) + QLatin1Char('\n')).toUtf8();
        std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
        std::fflush(stderr);
    }
    void clear()
    {
        // m_shown is set only by show, and only on a terminal, so a redirected error stream gets
        // no escape sequences from here.
        if (m_shown)
            std::fputs("\r\033[K", stderr);
        m_shown = false;
    }

private:
    void show(const QString &text)
    {
        if (!m_terminal)
            return;
        // The carriage return and the erase sequence replace the previous status, so a shorter
        // text leaves no tail of a longer one.
        const QByteArray line = (QStringLiteral("\r\033[K") + text).toUtf8();
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        std::fflush(stderr);
        m_shown = true;
    }
    // Asks about standard error, not standard output, so progress still shows while the rows go
    // into a pipe.
    bool m_terminal = isatty(STDERR_FILENO) == 1;
    bool m_shown = false;
};

// An empty text stands for the default, division. Any other unknown word is a usage error, which
// main turns into exit status 2.
VolumeRule ruleOf(const QString &by)
{
    if (by.isEmpty() || by == QLatin1String("division"))
        return VolumeRule::Division;
    if (by == QLatin1String("folder"))
        return VolumeRule::Folder;
    if (by == QLatin1String("one"))
        return VolumeRule::One;
    throw UsageError(QStringLiteral("--by 只能是 division、folder 或 one：%1").arg(by));
}

int runVolumes(const QStringList &argsIn)
{
    QStringList args = argsIn;
    const QStringList nodes = takeNodes(args);
    const VolumeRule rule = ruleOf(takeOption(args, QStringLiteral("--by")));
    const QString pagesText = takeOption(args, QStringLiteral("--pages"));
    int limit = ArchiveVolumes::DefaultPageLimit;
    // An empty text keeps the default limit. "12x" fails the conversion and "0" fails the range
    // test, so the plan always gets a limit of at least 1.
    if (!pagesText.isEmpty()) {
        bool ok = false;
        limit = pagesText.toInt(&ok);
        if (!ok || limit < 1)
            throw UsageError(QStringLiteral("--pages 要一个正整数：%1").arg(pagesText));
    }
    const bool pdfA = takeFlag(args, QStringLiteral("--pdfa"));
    const bool planOnly = takeFlag(args, QStringLiteral("--plan"));
    const QStringList photos = takeOptions(QStringLiteral("--photos"));
    VolumeSettings settings = VolumeSettings::fromSettings();
    settings.archiveCode = takeOption(args, QStringLiteral("--archive-no"));
    // Unlike the archive number, which is always overwritten, these two replace the configured
    // value only when the option was given. An explicit empty text therefore blanks the setting,
    // and of a repeated option the last value counts.
    for (const auto &[option, value] : {std::pair {QStringLiteral("--retention"), &settings.retention},
                                        std::pair {QStringLiteral("--secrecy"), &settings.secrecy}})
        if (const QStringList given = takeOptions(option); !given.isEmpty())
            *value = given.last();
    // OUTDIR is required with --plan as well, although nothing is written there.
    expectArgs(args, 2, QStringLiteral("volumes"), Usage);
    // A wrong certificate password fails here, before any record is converted.
    const std::optional<pdfsign::Certificate> certificate = planOnly ? std::nullopt : takeCertificate();

    ProjectSession session;
    session.open(args[0], ProjectSession::ReadOnly);
    session.loadProjectTree();
    HiddenOffice office;
    ArchiveVolumes volumes(session, office.office());
    volumes.select(nodes);
    if (volumes.selectedCount() == 0)
        throw Error(QStringLiteral("所选节点下没有资料"));
    // A plan writes no volumes, so blank signature places are not reported for it.
    if (!planOnly)
        warnUnsigned(session, office.office(), nodes);
    VolumeProgress progress;
    // Points into the local certificate, which is declared earlier and so outlives progress. It
    // stays null without --sign and for a plan, and written then skips the signing.
    progress.certificate = certificate ? &*certificate : nullptr;
    // Done for --plan too, whose rows also give page counts.
    const OutputRun run = volumes.convert(pdfA, progress);
    progress.clear();
    // One failed record stops the run before anything is planned or written, so no volume lacks a
    // record unnoticed.
    if (!run.failures().empty())
        throw Error(QStringLiteral("%1 个资料无法转换为 PDF，没有组卷：\n%2").arg(run.failures().size()).arg(run.failureReport()));
    // IDs are compared as text, and each match is struck off the set. With --photos 5 and 9 and
    // only record 5 selected, 5 is marked, 9 remains and the run fails naming it. An ID typed as
    // 05 does not match record 5.
    QSet<QString> marked(photos.cbegin(), photos.cend());
    for (VolumeEntry &e : volumes.entries())
        if (marked.remove(QString::number(e.id)))
            e.photos = true;
    if (!marked.isEmpty())
        throw Error(QStringLiteral("所选资料中没有 ID 为 %1 的资料").arg(QStringList(marked.cbegin(), marked.cend()).join(QLatin1Char(' '))));
    const std::vector<Volume> plan = volumes.plan(rule, limit);
    // Prints one row for each volume, with its record IDs joined by commas, such as 12,15, and
    // returns before write is reached.
    if (planOnly) {
        for (const Volume &v : plan) {
            QStringList ids;
            for (const VolumeEntry &e : v.entries)
                ids << QString::number(e.id);
            printRow({v.label(), QString::number(v.entries.size()), QString::number(v.recordPages()),
                      ids.join(QLatin1Char(','))});
        }
        return ExitOk;
    }
    // The volume rows come from progress.written during this call, so afterwards only the status
    // line is left to clear.
    volumes.write(plan, args[1], pdfA, settings, progress);
    progress.clear();
    return ExitOk;
}

const Registrar reg({QStringLiteral("volumes"), Usage,
                     QStringLiteral("组卷：把工程（或所选节点下）的资料编成案卷，每卷一个 PDF（在隐藏的文字处理器中）"),
                     QStringLiteral("每卷依次为案卷封面、卷内目录、资料、卷内备考表，每页右下角印有页码（全卷连续编号），\n"
                                    "卷内目录的页次与印出的页码一致，书签列出卷内目录的各行。\n"
                                    "--by division：每个分部一卷（默认）；folder：每个顶层文件夹一卷；one：全部一卷；\n"
                                    "--pages N：每卷资料至多 N 页（默认 180），超出时在资料之间分为第1册、第2册……；\n"
                                    "--node ID：只取这些节点及其下的资料（可重复）；--pdfa：PDF/A-2b；\n"
                                    "--photos ID：这些资料的页在卷内备考表中计为照片（可重复）；--archive-no TEXT：封面的档号；\n"
                                    "--retention、--secrecy：封面的保管期限和密级（默认取设置 [Archive] 的 Retention、Secrecy，即永久和空白）。\n"
                                    "封面、卷内目录和卷内备考表取自应用程序文件夹 模板库 中的 案卷封面.doc、卷内目录.doc、卷内备考表.doc。\n"
                                    "每卷输出一行：文件、资料数和页数；--plan 只列出计划（每卷一行：卷名、资料数、资料页数、资料 ID），不写文件。\n"
                                    "输出文件夹中的 .chengfeng-volumes.json 记下写出的文件：再次组卷到同一文件夹，全部写出后，\n"
                                    "上次写出、这次不再有且未被改动的案卷文件被删除，改动过的留下并在标准错误中列出；其他文件一概不动。\n"
                                    "有资料无法转换时不组卷，退出码为 1。工程文件只读不写。\n")
                         + CertificateHelp,
                     runVolumes});

} // namespace
} // namespace cf::cli
