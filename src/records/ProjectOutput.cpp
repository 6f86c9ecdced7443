#include "records/ProjectOutput.h"

#include "base/Error.h"
#include "base/FileSystem.h"
#include "base/VisibleText.h"
#include "base/WorkDir.h"
#include "data/ProjectFile.h"
#include "document/OfficeProcess.h"
#include "project/ProjectSession.h"
#include "records/PdfArchive.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include <memory>

namespace cf {

namespace {

// The outline (or folder tree) of the records done, built as they come in display order.
struct Branch
{
    const TreeNode *node = nullptr;
    int page = 0;
    std::vector<std::unique_ptr<Branch>> children;
};

PdfOutline toOutline(const Branch &b)
{
    PdfOutline o;
    o.title = b.node->name;
    o.page = b.page;
    for (const auto &c : b.children)
        o.children.push_back(toOutline(*c));
    return o;
}

// A name not yet taken in one folder, compared without regard to case (the
// archive may be copied to a file system that ignores it).
QString uniqueName(QSet<QString> &taken, const QString &stem, const QString &suffix)
{
    QString name = stem + suffix;
    for (int n = 2; taken.contains(name.toLower()); ++n)
        name = QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(suffix);
    taken.insert(name.toLower());
    return name;
}

void ensureOffice(OfficeProcess *office)
{
    if (!office)
        throw Error(OfficeProcess::notRunningMessage());
    if (!office->isReady()) {
        office->start();
        if (!office->waitUntilReady(60000))
            throw Error(office->errorString().isEmpty() ? OfficeProcess::notRunningMessage() : office->errorString());
    }
}

// A failure of another writer said as a full disk when that is what it was.
[[noreturn]] void rethrowShort(const Error &e, const QString &written)
{
    const QString space = fs::spaceProblem(written, written);
    throw Error(space.isEmpty() ? e.message() : space);
}

// A finished file of the private folder into its place.
void copyInto(const QString &from, fs::OutputFile &out)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("无法读取文件：%1").arg(from));
    QByteArray chunk;
    while (!(chunk = in.read(1 << 20)).isEmpty())
        out.write(chunk);
    if (in.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("无法读取文件：%1").arg(from));
    out.commit();
}

} // namespace

std::vector<const OutputResult *> OutputRun::failures() const
{
    std::vector<const OutputResult *> out;
    for (const OutputResult &r : results)
        if (!r.error.isEmpty())
            out.push_back(&r);
    return out;
}

QString OutputRun::failureReport() const
{
    QStringList lines;
    for (const OutputResult *r : failures())
        lines << QStringLiteral("%1 (%2)：%3").arg(r->name).arg(r->id).arg(r->error);
    return lines.join(QLatin1Char('\n'));
}

ProjectOutput::ProjectOutput(ProjectSession &session, OfficeProcess *office)
    : m_session(session)
    , m_office(office)
    , m_host(office)
{
    select({});
}

void ProjectOutput::select(const QStringList &ids)
{
    const NodeTree &tree = m_session.projectModel().tree();
    QSet<const TreeNode *> chosen;
    for (const QString &id : ids) {
        const TreeNode *n = tree.find(id.trimmed());
        if (!n)
            throw Error(QStringLiteral("工程中没有 ID 为 %1 的节点").arg(id));
        chosen.insert(n);
    }
    m_records.clear();
    for (TreeNode *n : tree.displayOrder()) {
        if (!n->isDocument())
            continue;
        bool in = chosen.isEmpty();
        for (const TreeNode *a = n; a && !in; a = a->parent)
            in = chosen.contains(a);
        if (in)
            m_records.push_back(n);
    }
}

std::vector<TreeNode *> ProjectOutput::chain(TreeNode *node)
{
    std::vector<TreeNode *> up;
    for (TreeNode *a = node->parent; a && !a->isRoot(); a = a->parent)
        up.insert(up.begin(), a);
    return up;
}

QString ProjectOutput::projectName()
{
    return projectNameOf(m_session);
}

QString ProjectOutput::projectNameOf(ProjectSession &session)
{
    QString name = session.project().infoValue(ProjectFile::ProjectNameField).trimmed();
    if (name.isEmpty()) {
        if (const TreeNode *root = session.projectModel().tree().first())
            name = root->name;
    }
    return name.isEmpty() ? ProjectFile::projectNameFromPath(session.project().path()) : name;
}

QString ProjectOutput::safeFileName(const QString &name)
{
    QString s;
    // A right-to-left override in a name turns the file name around when shown ("fdp.exe").
    for (const QChar c : text::withoutBidi(name)) {
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F) || QStringLiteral("/\\:*?\"<>|").contains(c))
            s += QLatin1Char('_');
        else
            s += c;
    }
    s = s.trimmed();
    while (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    if (s.isEmpty())
        s = QStringLiteral("_");
    static const QStringList reserved {QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                       QStringLiteral("NUL")};
    const QString base = s.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    if (reserved.contains(base)
        || ((base.startsWith(QLatin1String("COM")) || base.startsWith(QLatin1String("LPT"))) && base.size() == 4
            && base[3].isDigit()))
        s.prepend(QLatin1Char('_'));
    // 255 bytes is the common limit of one name; room is left for " (n)" and ".pdf".
    while (s.toUtf8().size() > 200)
        s.chop(1);
    return s;
}

namespace {
// The private folder of one run: the records' files and, for a merged archive,
// their PDFs until the merged file is written.
std::unique_ptr<QTemporaryDir> workFolder() { return WorkDir::folder(QStringLiteral("output-")); }
} // namespace

template<typename Work>
OutputRun ProjectOutput::run(QTemporaryDir &folder, OutputObserver &observer, Work &&work)
{
    OutputRun out;
    out.total = int(m_records.size());
    const int every = RunOffice::renewEvery();
    // A long run keeps nothing of its records in an office that others use
    // on: it has one of its own, started anew now and then.
    std::unique_ptr<RunOffice> own;
    OfficeProcess *const given = m_office;
    struct Restore
    {
        ProjectOutput &output;
        OfficeProcess *office;
        ~Restore()
        {
            output.m_office = office;
            output.m_host = OutputHost(office);
        }
    } restore {*this, given};
    if (m_office && !m_office->isRenewable() && out.total > every) {
        own = std::make_unique<RunOffice>(RunOffice::WindowProfile);
        m_office = own->office();
        m_host = OutputHost(m_office);
    }
    for (int i = 0; i < out.total; ++i) {
        TreeNode *node = m_records[size_t(i)];
        if (!observer.starting(i, out.total, node->name)) {
            out.stopped = true;
            break;
        }
        OutputResult r;
        r.id = node->id.toLongLong();
        r.name = node->name;
        const QString document = folder.filePath(QString::number(r.id));
        try {
            // The office's memory grows with every document it converts, closed
            // or not; an office of this run alone is started anew now and then.
            if (m_office && m_office->isRenewable() && i > 0 && i % every == 0) {
                if (!m_office->renew())
                    throw Error(m_office->errorString().isEmpty() ? OfficeProcess::notRunningMessage()
                                                                  : m_office->errorString());
                ++out.renewals;
            }
            ensureOffice(m_office);
            // The stored bytes as they are, into a private file; the row is only read.
            if (!m_session.project().readDocument(r.id, document))
                throw Error(QStringLiteral("工程中已没有这个节点"));
            work(node, document, folder.path(), r);
        } catch (const Error &e) {
            r.error = e.message();
        }
        QFile::remove(document);
        out.results.push_back(r);
        observer.finished(out.results.back());
    }
    return out;
}

OutputRun ProjectOutput::exportMerged(const QString &pdfPath, bool pdfA, OutputObserver &observer)
{
    // Checked before the records are converted, not after; the project itself
    // (by whatever name) is said as such.
    if (fs::sameFile(pdfPath, m_session.project().path()))
        throw Error(QStringLiteral("输出文件就是工程文件本身，不能覆盖：%1").arg(pdfPath));
    fs::checkTarget(pdfPath);
    const auto folder = workFolder();
    PdfMerge merge; // reads the PDFs in folder when it writes: it goes first
    std::vector<std::pair<TreeNode *, int>> done; // record, first page
    QElapsedTimer mergeClock;
    qint64 mergeNs = 0;
    OutputRun out = run(*folder, observer, [&](TreeNode *node, const QString &document, const QString &folder, OutputResult &r) {
        const QString pdf = QDir(folder).filePath(node->id + QStringLiteral(".pdf"));
        int first = 0;
        try {
            m_host.exportPdf(document, pdf, pdfA);
            mergeClock.start();
            first = merge.add(pdf);
        } catch (const Error &e) {
            rethrowShort(e, pdf);
        }
        mergeNs += mergeClock.nsecsElapsed();
        r.pages = merge.pageCount() - first;
        done.emplace_back(node, first);
    });
    out.mergeNs = mergeNs;
    if (done.empty())
        return out;
    observer.merging();
    mergeClock.start();
    Branch root;
    QHash<const TreeNode *, Branch *> made;
    for (const auto &[node, first] : done) {
        Branch *at = &root;
        std::vector<TreeNode *> path = chain(node);
        path.push_back(node);
        for (TreeNode *n : path) {
            Branch *&b = made[n];
            if (!b) {
                auto fresh = std::make_unique<Branch>();
                fresh->node = n;
                fresh->page = first;
                b = fresh.get();
                at->children.push_back(std::move(fresh));
            }
            at = b;
        }
    }
    std::vector<PdfOutline> outline;
    for (const auto &c : root.children)
        outline.push_back(toOutline(*c));
    merge.write(pdfPath, projectName(), outline, pdfA, finishPdf);
    out.mergeNs += mergeClock.nsecsElapsed();
    return out;
}

OutputRun ProjectOutput::exportEach(const QString &dir, bool pdfA, OutputObserver &observer)
{
    if (!QDir().mkpath(dir))
        throw Error(QStringLiteral("无法创建文件夹：%1").arg(dir));
    QHash<const TreeNode *, QString> folders;    // node -> its folder
    QHash<QString, QSet<QString>> taken;         // folder -> names used in it
    auto folderOf = [&](TreeNode *node) {
        QString at = QDir(dir).absolutePath();
        for (TreeNode *a : chain(node)) {
            auto it = folders.find(a);
            if (it == folders.end()) {
                const QString sub = QDir(at).filePath(uniqueName(taken[at], safeFileName(a->name), QString()));
                // Never through a link standing there: the records stay in the chosen folder.
                fs::makeFolder(sub);
                it = folders.insert(a, sub);
            }
            at = *it;
        }
        return at;
    };
    const auto folder = workFolder();
    return run(*folder, observer, [&](TreeNode *node, const QString &document, const QString &work, OutputResult &r) {
        const QString at = folderOf(node);
        const QString name = uniqueName(taken[at], safeFileName(node->name), QStringLiteral(".pdf"));
        const QString file = QDir(at).filePath(name);
        // A record that fails leaves its name to the next one of that name.
        struct Release
        {
            QSet<QString> &set;
            QString name;
            bool keep = false;
            ~Release()
            {
                if (!keep)
                    set.remove(name.toLower());
            }
        } release {taken[at], name};
        // Refused before the record is converted when the name is no file to
        // replace. The office writes into the private folder (its own side
        // files and a failure stay there); the checked copy goes in place whole,
        // so an earlier archive's file stays until the new one is complete.
        fs::OutputFile out(file);
        const QString pdf = QDir(work).filePath(node->id + QStringLiteral(".pdf"));
        try {
            m_host.exportPdf(document, pdf, pdfA);
            r.pages = PdfMerge::pageCount(pdf);
        } catch (const Error &e) {
            rethrowShort(e, pdf);
        }
        if (finishPdf)
            finishPdf(pdf);
        copyInto(pdf, out);
        QFile::remove(pdf);
        r.file = file;
        release.keep = true;
    });
}

OutputRun ProjectOutput::convertInto(const QString &dir, bool pdfA, OutputObserver &observer)
{
    const auto folder = workFolder();
    return run(*folder, observer, [&](TreeNode *node, const QString &document, const QString &, OutputResult &r) {
        const QString pdf = QDir(dir).filePath(node->id + QStringLiteral(".pdf"));
        const bool read = !m_bookmarks.isEmpty() && (!m_bookmarksOf || m_bookmarksOf(r.id));
        if (read)
            for (const QString &b : m_bookmarks)
                r.bookmarks.insert(b, QString());
        try {
            m_host.exportPdf(document, pdf, pdfA, read ? &r.bookmarks : nullptr);
            r.pages = PdfMerge::pageCount(pdf);
        } catch (const Error &e) {
            QFile::remove(pdf);
            rethrowShort(e, pdf);
        }
        r.file = pdf;
    });
}

OutputRun ProjectOutput::print(const OutputHost::PrintOptions &optionsIn, OutputObserver &observer)
{
    OutputHost::PrintOptions options = optionsIn;
    if (options.toFile.isEmpty()) {
        if (options.printer.isEmpty()) {
            options.printer = OutputHost::systemDefaultPrinter();
            if (options.printer.isEmpty())
                throw Error(QStringLiteral("没有默认打印机：请先在系统中安装打印机，或指定一台打印机"));
        } else if (!OutputHost::systemPrinters().contains(options.printer)) {
            throw Error(QStringLiteral("没有名为“%1”的打印机").arg(options.printer));
        }
    }
    const auto folder = workFolder();
    return run(*folder, observer, [&](TreeNode *node, const QString &document, const QString &work, OutputResult &r) {
        OutputHost::PrintOptions one = options;
        // Print to file: one file per record, named by its ID, beside the given name.
        if (!options.toFile.isEmpty()) {
            const QFileInfo target(options.toFile);
            one.toFile = target.absoluteDir().filePath(QStringLiteral("%1-%2.%3")
                                                           .arg(target.completeBaseName(), node->id,
                                                                target.suffix().isEmpty() ? QStringLiteral("pdf")
                                                                                          : target.suffix()));
            r.file = one.toFile;
        }
        if (one.toFile.isEmpty()) {
            r.pages = m_host.print(document, one);
            return;
        }
        // As --each does: the office prints into the private folder (it says
        // nothing when it cannot write there) and what it left is checked.
        fs::OutputFile out(one.toFile);
        one.toFile = QDir(work).filePath(node->id + QStringLiteral(".printed"));
        try {
            r.pages = m_host.print(document, one);
            QFile printed(one.toFile);
            if (!printed.open(QIODevice::ReadOnly) || printed.size() == 0)
                throw Error(QStringLiteral("文字处理程序没有写出打印文件"));
            if (printed.read(5) == "%PDF-")
                PdfMerge::pageCount(one.toFile);
        } catch (const Error &e) {
            rethrowShort(e, one.toFile);
        }
        copyInto(one.toFile, out);
        QFile::remove(one.toFile);
    });
}

} // namespace cf
