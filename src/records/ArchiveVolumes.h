#pragma once

#include "records/ProjectOutput.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QTemporaryDir;

namespace cf {

class IniFile;
class OfficeProcess;
class ProjectSession;

// How records are gathered into volumes: one series per division (分部) of
// their code, per top-level folder, or all in one.
enum class VolumeRule { Division, Folder, One };

// One record as a volume holds it.
struct VolumeEntry
{
    qint64 id = 0;
    QString name;   // the node's
    QString title;  // 文件题名: the record's group and lot
    QString number; // 文件编号: code and sequence number, where it has a code
    QDate date;     // the latest date the record's date bookmarks give
    QString division, folder; // the series it belongs to under each rule
    int pages = 0;
    bool photos = false; // its pages count as photographs on the notes sheet
    QString pdf;         // converted, in the run's private folder
};

// One planned volume: a part of a series, split at record boundaries.
struct Volume
{
    QString series; // division or folder name; empty for one volume of the whole project
    int part = 1, parts = 1;
    std::vector<VolumeEntry> entries;
    int recordPages() const;
    // "地基与基础 第2册", or the series alone when it is one volume.
    QString label() const;
};

// The volumes of entries (in display order) under rule: series in the order
// their first record comes, records in display order within a series, a new
// part wherever the next record would take the part's record pages over
// pageLimit. A record longer than the limit is a part of its own.
std::vector<Volume> planVolumes(const std::vector<VolumeEntry> &entries, VolumeRule rule, int pageLimit);
// Moves the first record of volume index to the previous part of its series
// (toNext false), or its last record to the next part (toNext true; past the
// last part a new part is made). A part left empty goes. False when there is
// no such record or neighbour.
bool moveEntry(std::vector<Volume> &volumes, int index, bool toNext);

// What the cover and notes sheet take from elsewhere than the records.
struct VolumeSettings
{
    QString archiveCode;               // 档号; blank unless given
    QString retention = QStringLiteral("永久"); // 保管期限
    QString secrecy;                   // 密级
    // The application's settings ([Archive] Retention, Secrecy), else the defaults.
    static VolumeSettings fromSettings();
    static VolumeSettings fromIni(const IniFile &ini);
    // Retention and secrecy into ini, each only where it differs from what ini
    // gives now (a file that says nothing keeps saying nothing for the defaults).
    void saveTo(IniFile &ini) const;

    static inline const QStringList RetentionChoices {QStringLiteral("永久"), QStringLiteral("长期"), QStringLiteral("短期")};
    static inline const QStringList SecrecyChoices {QString(), QStringLiteral("内部"), QStringLiteral("秘密"), QStringLiteral("机密")};
};

// What a run says of the files of the run before that it did not write
// again (VolumeObserver::leftOver): paragraphs to add to its report, or empty.
QString leftOverText(const QStringList &removed, const QStringList &kept);

struct VolumeFile
{
    QString label;
    QString file;
    int records = 0;
    int pages = 0;      // all pages of the file
    std::vector<int> firstPages; // of each record, as stamped
};

class VolumeObserver : public OutputObserver
{
public:
    // Before volume index (0-based) of total is written: false stops the run there.
    virtual bool writing(int index, int total, const QString &label)
    {
        (void)index;
        (void)total;
        (void)label;
        return true;
    }
    // A volume's file is in place, checked.
    virtual void written(const VolumeFile &file) { (void)file; }
    // After a whole run: the files of the run before in the folder that this
    // one did not write again. removed: still as that run wrote them, deleted;
    // kept: changed since, or no longer a plain file, left where they are.
    virtual void leftOver(const QStringList &removed, const QStringList &kept)
    {
        (void)removed;
        (void)kept;
    }
};

// Archive volumes of a project: the chosen records converted to PDF once (the
// project file is only read), planned into volumes, and each volume written
// as one PDF: cover, catalogue, the records, notes sheet, every page numbered.
class ArchiveVolumes
{
public:
    ArchiveVolumes(ProjectSession &session, OfficeProcess *office);
    ~ArchiveVolumes();

    // As ProjectOutput::select: empty is the whole project; an unknown ID throws.
    void select(const QStringList &ids);
    int selectedCount() const;
    // Converts the chosen records and counts their pages. A record that fails
    // is in the run's failures and in no volume.
    OutputRun convert(bool pdfA, OutputObserver &observer);
    std::vector<VolumeEntry> &entries() { return m_entries; }
    std::vector<Volume> plan(VolumeRule rule, int pageLimit) const { return planVolumes(m_entries, rule, pageLimit); }

    // One PDF per volume in dir. Each volume's catalogue is checked against
    // the file written (its page numbers and its page count) before the next
    // begins. stopped: the observer asked to stop; the files written stay.
    // The folder keeps a list of the files written there (ManifestName) with
    // their hashes; once every volume is in place, the files of the list
    // before that this run did not write go, if still as written (leftOver).
    std::vector<VolumeFile> write(const std::vector<Volume> &volumes, const QString &dir, bool pdfA,
                                  const VolumeSettings &settings, VolumeObserver &observer, bool *stopped = nullptr);

    // 案卷题名 of a volume: 建设单位, 工程名称 and the volume's series.
    QString volumeTitle(const Volume &volume);

    static constexpr int DefaultPageLimit = 180;
    static inline const QString CoverForm = QStringLiteral("案卷封面.doc");
    static inline const QString CatalogueForm = QStringLiteral("卷内目录.doc");
    static inline const QString NotesForm = QStringLiteral("卷内备考表.doc");
    static inline const QString ManifestName = QStringLiteral(".chengfeng-volumes.json");

private:
    VolumeFile writeVolume(const Volume &volume, int index, int count, const QString &dir, bool pdfA,
                           const VolumeSettings &settings);

    ProjectSession &m_session;
    OfficeProcess *m_office;
    ProjectOutput m_output;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::vector<VolumeEntry> m_entries;
    int m_rowsPerCataloguePage = 18;
};

} // namespace cf
