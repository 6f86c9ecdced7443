// lint: 资料检查, what the records still lack (with its PDF, so among the
// commands of the program that links the widget layers).
#include "Cli.h"
#include "ProjectAccess.h"

#include "base/Error.h"
#include "base/FileSystem.h"
#include "data/ContentIndex.h"
#include "project/ProjectSession.h"
#include "records/RecordLint.h"

#include <QFileInfo>

#include <cstdio>

namespace cf::cli {

namespace {

const QString UsageLint = QStringLiteral("PROJECT.GZL [--json] [--csv FILE] [--pdf FILE] [--applications yes|no]");

// Remarks go to standard error so that they don't mix with the rows or the JSON array on standard
// output.
void note(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
}

int runLint(const QStringList &given)
{
    // The options are taken out of this copy, which leaves the positional arguments for
    // expectArgs: "p.GZL --csv a.csv" comes down to "p.GZL" alone.
    QStringList args = given;
    const bool json = takeFlag(QStringLiteral("--json"));
    const QString csv = takeOption(args, QStringLiteral("--csv"));
    const QString pdf = takeOption(args, QStringLiteral("--pdf"));
    const QString applications = takeOption(args, QStringLiteral("--applications"));
    expectArgs(args, 1, QStringLiteral("lint"), UsageLint);
    // Rejects other words before the project is opened, so the comparison with "yes" further down
    // can take whatever else is left as "no".
    if (!applications.isEmpty() && applications != QLatin1String("yes") && applications != QLatin1String("no"))
        throw UsageError(QStringLiteral("--applications 的值应为 yes 或 no：%1").arg(applications));
    // Both targets are checked before the project is read, so a bad output path is reported at
    // once and not after the whole check has run.
    for (const QString &target : {csv, pdf})
        if (!target.isEmpty())
            fs::checkTarget(target);
    ProjectSession session;
    // Only the setting writes; the look itself never does.
    session.open(args[0], applications.isEmpty() ? ProjectSession::ReadTree : ProjectSession::WritableTree);
    // Written before the check, because whether a missing application form counts as a finding
    // depends on this setting. The list should already follow the new value.
    if (!applications.isEmpty())
        RecordLint::setUsesApplications(session.project().connection(), applications == QLatin1String("yes"));
    // check() clears this when its answer is not based on everything. The findings are still
    // listed and the exit code stays 0, with only the note to tell the user.
    bool complete = true;
    const std::vector<LintFinding> findings = RecordLint::check(session, &complete);
    if (!complete)
        note(content::NotIndexedNote);
    if (!csv.isEmpty())
        writeFileAtomically(csv, RecordLint::csv(findings));
    // completeBaseName drops only the last suffix, so "Block.A.GZL" gives the PDF the name
    // "Block.A". Both files are written before the rows are printed, so a failed write leaves
    // standard output empty.
    if (!pdf.isEmpty())
        writeFileAtomically(pdf, RecordLint::pdf(findings, QFileInfo(args[0]).completeBaseName()));
    JsonRows rows({QStringLiteral("kind"), QStringLiteral("id"), QStringLiteral("record"), QStringLiteral("path"),
                   QStringLiteral("what")});
    for (const LintFinding &f : findings) {
        const QString kind = LintFinding::kindText(f.kind);
        // An id of 0 marks a finding without a record of its own. It is shown as an empty column,
        // so the plain rows keep five fields.
        const QString id = f.id ? QString::number(f.id) : QString();
        if (json)
            rows.add({kind, jsonId(id), f.record, f.path, f.what});
        else
            printRow({kind, id, f.record, f.path, f.what});
    }
    if (json)
        rows.print();
    return 0;
}

const Registrar regLint({QStringLiteral("lint"), UsageLint, QStringLiteral("资料检查：列出各份资料还缺什么"),
                         QStringLiteral(
                             "每行一项，按工程树的顺序，制表符分隔：类别、ID、资料名称、所在文件夹、缺少什么。\n"
                             "类别：工程概况未填（实时刷新的字段为空）、栏目未填（表格标为要填的“检查记录”“检查结果”\n"
                             "“验收结论”栏或评定结果为空）、日期未填（设置中自动填写日期时）、统计已过期、尚未统计、\n"
                             "缺报验表（工程设置为检验批附报验表时）、无法检查。不启动文字处理器；只读，除非给出 --applications。\n"
                             "--csv FILE、--pdf FILE：同时把清单写成 CSV 表格或 PDF 文件。--applications yes|no：设置本工程的检验批是否附报验表。\n"
                             "--json：一个 JSON 数组，每项一个对象 {kind, id, record, path, what}。"),
                         runLint});

} // namespace

} // namespace cf::cli
