#pragma once

#include <functional>

#include "document/OutputHost.h"
#include "document/RunOffice.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

class QTemporaryDir;

namespace cf {

class OfficeProcess;
class ProjectSession;
struct TreeNode;

// What happened to one record of a run.
struct OutputResult
{
    qint64 id = 0;
    QString name;
    int pages = 0;
    QString error; // empty: done
    QString file;  // --each, convertInto: the record's PDF
    QHash<QString, QString> bookmarks; // convertInto: the texts of the bookmarks asked for that it has
};

struct OutputRun
{
    std::vector<OutputResult> results; // in display order, up to where the run stopped
    int total = 0;                     // records selected
    bool stopped = false;              // stopped on request before the end
    qint64 mergeNs = 0;                // of the run, merging the PDFs and writing the outline
    int renewals = 0;                  // times the run's office was started anew
    std::vector<const OutputResult *> failures() const;
    // "name (ID)：reason", one a line.
    QString failureReport() const;
};

// What a run tells the window or the command line while it goes.
class OutputObserver
{
public:
    virtual ~OutputObserver() = default;
    // Before the record at index (0-based) of total: false stops the run here.
    virtual bool starting(int index, int total, const QString &name)
    {
        (void)index;
        (void)total;
        (void)name;
        return true;
    }
    virtual void finished(const OutputResult &result) { (void)result; }
    // The records are done; the merged file is being written.
    virtual void merging() {}
};

// The printed and the electronic archive of a project, or of part of it: the
// records below the chosen nodes, in display order, printed or turned into
// PDF by a hidden host on the office. Records are read from the project file
// into a private folder; nothing is ever written back. A record that cannot be
// converted is reported with its reason and the rest go on.
class ProjectOutput
{
public:
    ProjectOutput(ProjectSession &session, OfficeProcess *office);

    // The nodes whose records are taken (each with everything below it); empty:
    // the whole project. An ID that is not in the tree throws.
    void select(const QStringList &ids);
    const std::vector<TreeNode *> &records() const { return m_records; }
    // convertInto reads these bookmarks' texts of every record as it converts
    // it; of only those records of which of(ID) holds, when given.
    void readBookmarks(const QStringList &names, std::function<bool(qint64 id)> of = {})
    {
        m_bookmarks = names;
        m_bookmarksOf = std::move(of);
    }

    // One PDF whose outline mirrors the project tree (folders and groups as
    // entries, each record pointing at its first page), titled with the project's name.
    OutputRun exportMerged(const QString &pdfPath, bool pdfA, OutputObserver &observer);
    // One PDF per record in a folder tree below dir that mirrors the project tree.
    OutputRun exportEach(const QString &dir, bool pdfA, OutputObserver &observer);
    // Each record as "ID.pdf" in dir, a private folder of the caller's that
    // stays until it is done with them (no file of the user's is written).
    OutputRun convertInto(const QString &dir, bool pdfA, OutputObserver &observer);
    OutputRun print(const OutputHost::PrintOptions &options, OutputObserver &observer);

    // The project's name: the 工程名称 of its information, else the root's name.
    QString projectName();
    static QString projectNameOf(ProjectSession &session);

    // A name that every file system takes: no separators or reserved
    // characters, no reserved device names, not too long, never empty.
    static QString safeFileName(const QString &name);

    // Called on every PDF an export writes before it goes in place (a digital signature).
    std::function<void(const QString &pdf)> finishPdf;

    // Records between two starts of a renewable office (RunOffice::renewEvery).
    // A run of more records than that on an office that is not renewable (the
    // window's) takes a hidden office of its own for its records, so the
    // other office keeps nothing of them.
    static constexpr int RenewEvery = RunOffice::DefaultRenewEvery;

private:
    template<typename Work>
    OutputRun run(QTemporaryDir &folder, OutputObserver &observer, Work &&work);
    // Node's ancestors below the project root, from the top.
    static std::vector<TreeNode *> chain(TreeNode *node);

    ProjectSession &m_session;
    OfficeProcess *m_office;
    OutputHost m_host;
    std::vector<TreeNode *> m_records;
    QStringList m_bookmarks;
    std::function<bool(qint64)> m_bookmarksOf;
};

} // namespace cf
