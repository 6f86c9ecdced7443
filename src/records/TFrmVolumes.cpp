/*
 * Plans and writes archive volumes from part of a project, in two stages that share m_maker,
 * m_volumes and m_countedPdfA. Counting converts the ticked records through an office process and
 * keeps the result in m_maker; replan then divides it into m_volumes, which showPlan draws. Moves
 * and photo ticks edit that plan in place, and writing hands it back to m_maker. A new rule or
 * page limit only plans again, while a new scope or PDF/A choice discards the count. Tree rows
 * refer to volumes by index, so the tree has to be redrawn whenever m_volumes changes shape.
 */
#include "records/TFrmVolumes.h"

#include "base/Error.h"
#include "base/Progress.h"
#include "base/Prompter.h"
#include "document/LibreOfficeHost.h"
#include "project/ContentSearch.h"
#include "project/DocumentCycle.h"
#include "project/NodeTree.h"
#include "project/ProjectSession.h"
#include "project/TFrmChild.h"
#include "records/Progress.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace cf {

namespace {

enum Column { NameColumn = 0, PagesColumn, FirstPageColumn, PhotoColumn };
// Stored on the name column of volume and record rows alike. It indexes m_volumes, so it holds
// only until the plan next changes.
constexpr int VolumeRole = Qt::UserRole;      // index of the volume
constexpr int RecordRole = Qt::UserRole + 1;  // record ID; 0 on a volume's row

// The function-local static is made on first use and returned by reference, so setOfficeProvider
// can replace it. The provider is called at each count, not when it is set.
std::function<OfficeProcess *()> &officeProvider()
{
    static std::function<OfficeProcess *()> p = [] { return LibreOfficeHost::startShared(); };
    return p;
}

// The progress window over a run, with its stop button.
class VolumeProgress : public VolumeObserver
{
public:
    VolumeProgress(const QString &title, int total)
        : m_title(title)
    {
        ShowProgress(title, total);
        SetProgressStoppable(QStringLiteral("停止(&S)"));
    }
    // Closing in the destructor ties the window to the object's scope, so it also goes away when
    // an exception leaves the run.
    ~VolumeProgress() override { CloseProgress(); }
    bool starting(int index, int total, const QString &name) override
    {
        // index counts from 0: index 0 of 12 reads as 第 1 份，共 12 份. The return value is false once
        // a stop was asked for.
        SetProgressTitle(QStringLiteral("%1：第 %2 份，共 %3 份").arg(m_title).arg(index + 1).arg(total));
        SetProgressDetail(name);
        return !ProgressStopRequested();
    }
    void finished(const OutputResult &) override { StepProgress(1); }
    bool writing(int index, int total, const QString &label) override
    {
        if (ProgressStopRequested())
            return false;
        SetProgressTitleMax(QStringLiteral("%1：第 %2 卷，共 %3 卷").arg(m_title).arg(index + 1).arg(total), total);
        // The position is the number of volumes before this one, so the bar stands at 0 while the
        // first is being written.
        SetProgressPosition(index);
        SetProgressDetail(label);
        return !ProgressStopRequested();
    }
    // Collected one by one, so that after a failure the caller still knows which volumes were
    // finished.
    void written(const VolumeFile &file) override { files.push_back(file); }
    void leftOver(const QStringList &gone, const QStringList &left) override
    {
        removed = gone;
        kept = left;
    }
    std::vector<VolumeFile> files;
    QStringList removed, kept;

private:
    QString m_title;
};

} // namespace

void TFrmVolumes::setOfficeProvider(std::function<OfficeProcess *()> provider)
{
    // An empty function brings back the shared office, so the stored provider can be called
    // without a test.
    officeProvider() = provider ? std::move(provider) : [] { return LibreOfficeHost::startShared(); };
}

TFrmVolumes::TFrmVolumes(TFrmChild &window, QWidget *parent)
    : QDialog(parent)
    , m_window(window)
{
    setObjectName(QStringLiteral("TFrmVolumes"));
    setWindowTitle(QStringLiteral("组卷"));
    resize(900, 800);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("把所选范围的资料编成案卷：每卷依次为案卷封面、卷内目录、资料和卷内备考表，"
                                                "每页印有页码。先计算页数，确认计划后再组卷。"),
                                 this));
    // itemAt gives back a plain QWidget, so word wrap is set through the property system instead
    // of a cast to QLabel.
    layout->itemAt(0)->widget()->setProperty("wordWrap", true);

    auto *top = new QHBoxLayout;
    auto *scopeBox = new QGroupBox(QStringLiteral("范围"), this);
    auto *scopeLayout = new QVBoxLayout(scopeBox);
    m_scope = new QListWidget(scopeBox);
    m_scope->setObjectName(QStringLiteral("LstScope"));
    const NodeTree &tree = m_window.session().projectModel().tree();
    // Only the direct children of the root are offered, all ticked; an empty tree leaves the list
    // empty. The node ID kept on each item is what chosenNodes returns.
    if (const TreeNode *root = tree.first())
        for (const TreeNode *child : root->children) {
            auto *item = new QListWidgetItem(child->name, m_scope);
            item->setData(Qt::UserRole, child->id);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);
        }
    m_scope->setMaximumHeight(130);
    scopeLayout->addWidget(m_scope);
    scopeLayout->addStretch(1);
    top->addWidget(scopeBox, 1);

    auto *options = new QGroupBox(QStringLiteral("组卷方式"), this);
    auto *form = new QFormLayout(options);
    m_rule = new QComboBox(options);
    m_rule->setObjectName(QStringLiteral("CBoxRule"));
    m_rule->addItems({QStringLiteral("每个分部一卷"), QStringLiteral("每个顶层文件夹一卷"), QStringLiteral("全部编为一卷")});
    form->addRow(QStringLiteral("分卷(&R)："), m_rule);
    m_limit = new QSpinBox(options);
    m_limit->setObjectName(QStringLiteral("SpinPages"));
    m_limit->setRange(1, 100000);
    m_limit->setValue(ArchiveVolumes::DefaultPageLimit);
    m_limit->setSuffix(QStringLiteral(" 页"));
    form->addRow(QStringLiteral("每卷至多(&P)："), m_limit);
    m_code = new QLineEdit(options);
    m_code->setObjectName(QStringLiteral("TxtArchiveNo"));
    form->addRow(QStringLiteral("档号(&N)："), m_code);
    const VolumeSettings defaults = VolumeSettings::fromSettings();
    m_retention = new QComboBox(options);
    m_retention->setObjectName(QStringLiteral("CBoxRetention"));
    // Editable, so that a saved default outside the offered choices can still be shown by
    // setCurrentText, and the user can type another value.
    m_retention->setEditable(true);
    m_retention->addItems(VolumeSettings::RetentionChoices);
    m_retention->setCurrentText(defaults.retention);
    form->addRow(QStringLiteral("保管期限(&K)："), m_retention);
    m_secrecy = new QComboBox(options);
    m_secrecy->setObjectName(QStringLiteral("CBoxSecrecy"));
    m_secrecy->setEditable(true);
    m_secrecy->addItems(VolumeSettings::SecrecyChoices);
    m_secrecy->setCurrentText(defaults.secrecy);
    form->addRow(QStringLiteral("密级(&M)："), m_secrecy);
    m_pdfA = new QCheckBox(QStringLiteral("PDF/A-2b（长期保存）(&A)"), options);
    m_pdfA->setObjectName(QStringLiteral("CkBoxPdfA"));
    form->addRow(QString(), m_pdfA);
    top->addWidget(options, 1);
    layout->addLayout(top);

    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(new QLabel(QStringLiteral("输出文件夹(&O)："), this));
    m_folder = new QLineEdit(this);
    m_folder->setObjectName(QStringLiteral("TxtFolder"));
    // The caption is taken as the project's path. A project /data/a.b.x gives /data/a.b 案卷, since
    // completeBaseName drops only the last suffix.
    const QFileInfo project(m_window.caption());
    m_folder->setText(QDir(project.absolutePath()).filePath(project.completeBaseName() + QStringLiteral(" 案卷")));
    // A label added to a plain box layout has no buddy of its own, unlike the form rows above;
    // without this Alt+O would not reach the field.
    qobject_cast<QLabel *>(folderRow->itemAt(0)->widget())->setBuddy(m_folder);
    folderRow->addWidget(m_folder, 1);
    auto *browse = new QPushButton(QStringLiteral("浏览(&B)…"), this);
    folderRow->addWidget(browse);
    layout->addLayout(folderRow);

    m_plan = new QTreeWidget(this);
    m_plan->setObjectName(QStringLiteral("cxTreePlan"));
    m_plan->setHeaderLabels({QStringLiteral("案卷 / 资料"), QStringLiteral("页数"), QStringLiteral("页次"), QStringLiteral("照片")});
    // The spare width goes to the name column; the last section would otherwise stretch as well.
    m_plan->header()->setStretchLastSection(false);
    m_plan->header()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    for (int c : {PagesColumn, FirstPageColumn, PhotoColumn})
        m_plan->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    layout->addWidget(m_plan, 3);
    m_summary = new QLabel(QStringLiteral("还没有计算页数。"), this);
    m_summary->setObjectName(QStringLiteral("LblSummary"));
    layout->addWidget(m_summary);

    auto *buttons = new QHBoxLayout;
    m_count = new QPushButton(QStringLiteral("计算页数(&J)"), this);
    m_up = new QPushButton(QStringLiteral("移到上一册(&U)"), this);
    m_down = new QPushButton(QStringLiteral("移到下一册(&D)"), this);
    m_write = new QPushButton(QStringLiteral("组卷(&W)"), this);
    auto *close = new QPushButton(QStringLiteral("关闭(&C)"), this);
    m_count->setObjectName(QStringLiteral("BtnCount"));
    m_up->setObjectName(QStringLiteral("BtnUp"));
    m_down->setObjectName(QStringLiteral("BtnDown"));
    m_write->setObjectName(QStringLiteral("BtnWrite"));
    close->setObjectName(QStringLiteral("BtnClose"));
    m_up->setToolTip(QStringLiteral("把所选资料（一册的第一份）移到上一册末尾"));
    m_down->setToolTip(QStringLiteral("把所选资料（一册的最后一份）移到下一册开头"));
    buttons->addWidget(m_count);
    buttons->addStretch(1);
    buttons->addWidget(m_up);
    buttons->addWidget(m_down);
    buttons->addStretch(1);
    buttons->addWidget(m_write);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    m_count->setDefault(true);

    connect(m_count, &QPushButton::clicked, this, &TFrmVolumes::BtnCountClick);
    connect(m_up, &QPushButton::clicked, this, [this] { moveSelected(false); });
    connect(m_down, &QPushButton::clicked, this, [this] { moveSelected(true); });
    connect(m_write, &QPushButton::clicked, this, &TFrmVolumes::BtnWriteClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString dir = prompter().folderName(QStringLiteral("组卷的输出文件夹"), m_folder->text());
        if (!dir.isEmpty())
            m_folder->setText(dir);
    });
    // The signals are connected after the fields have their first values, so filling them does not
    // run these slots. Rule and limit leave the counted pages valid and need only a new plan; the
    // scope decides what is counted and so calls for a new count.
    connect(m_rule, &QComboBox::currentIndexChanged, this, &TFrmVolumes::replan);
    connect(m_limit, &QSpinBox::valueChanged, this, &TFrmVolumes::replan);
    connect(m_scope, &QListWidget::itemChanged, this, &TFrmVolumes::stale);
    connect(m_pdfA, &QCheckBox::toggled, this, [this](bool on) {
        // The check box matters only against a finished count, whose conversion was made for one
        // of the two formats. Before a count there is nothing to discard.
        if (m_maker && on != m_countedPdfA)
            stale();
    });
    connect(m_plan, &QTreeWidget::currentItemChanged, this, &TFrmVolumes::updateButtons);
    connect(m_plan, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int column) {
        // itemChanged comes for every column, but only the photo tick can be changed by the user.
        if (column != PhotoColumn || !m_maker)
            return;
        const qint64 id = item->data(NameColumn, RecordRole).toLongLong();
        const bool on = item->checkState(PhotoColumn) == Qt::Checked;
        // The tick goes into both lists. m_volumes is what gets drawn and written, but replan
        // replaces it from m_maker, so a tick kept only there would be lost at the next change of
        // rule or limit.
        for (VolumeEntry &e : m_maker->entries())
            if (e.id == id)
                e.photos = on;
        for (Volume &v : m_volumes)
            for (VolumeEntry &e : v.entries)
                if (e.id == id)
                    e.photos = on;
    });
    updateButtons();
}

TFrmVolumes::~TFrmVolumes() = default;

void TFrmVolumes::execFor(TFrmChild &window, QWidget *parent)
{
    // The scope is offered from the file's tree, another writer's groups included.
    window.syncWithFile();
    // The constructor reads the tree once to fill the scope list, so the file has to be
    // synchronised before it runs.
    TFrmVolumes dialog(window, parent);
    dialog.exec();
}

// An empty list stands for no restriction: with groups A, B and C, ticking A and C gives their two
// IDs, ticking all three gives none. Ticking nothing gives an empty list too, so the caller has to
// rule that case out first.
QStringList TFrmVolumes::chosenNodes() const
{
    QStringList ids;
    bool all = true;
    for (int i = 0; i < m_scope->count(); ++i) {
        if (m_scope->item(i)->checkState() == Qt::Checked)
            ids << m_scope->item(i)->data(Qt::UserRole).toString();
        else
            all = false;
    }
    return all ? QStringList() : ids;
}

// Without m_maker, replan does nothing, and with m_volumes empty the write button is off, so an
// outdated plan can be neither changed nor written until the pages are counted again.
void TFrmVolumes::stale()
{
    m_maker.reset();
    m_volumes.clear();
    m_plan->clear();
    m_summary->setText(QStringLiteral("范围或选项已改变，请重新计算页数。"));
    updateButtons();
}

void TFrmVolumes::BtnCountClick()
{
    ProjectSession &session = m_window.session();
    const QStringList ids = chosenNodes();
    // Asked separately because chosenNodes returns the same empty list for nothing ticked as for
    // everything ticked.
    bool anyChecked = false;
    for (int i = 0; i < m_scope->count(); ++i)
        anyChecked |= m_scope->item(i)->checkState() == Qt::Checked;
    if (!anyChecked) {
        prompter().information(QStringLiteral("请先勾选要组卷的范围。"));
        return;
    }
    // The old count goes before the new one starts, so every early return below leaves an empty
    // plan, not one that no longer fits the choices.
    m_maker.reset();
    m_volumes.clear();
    // Declared outside the try block because its failures are reported only after the plan is on
    // screen.
    OutputRun run;
    try {
        // What another writer committed while the dialog was up is counted too.
        m_window.syncWithFile();
        // The record on screen goes into the volume as the user sees it.
        if (session.currentDocId >= 0)
            m_window.cycle().storeOpenDocument(session.currentDocId);
        // The dates of what the content index holds are not read in the office;
        // what it cannot take in now is read there.
        try {
            // An Error from the index is dropped here, inside its own try block, so that it does
            // not end the count.
            updateContentIndex(session);
        } catch (const Error &) {
        }
        // The new maker stays local until its conversion has run to the end. A stop or an error
        // destroys it, so m_maker holds either a completed count or nothing.
        auto maker = std::make_unique<ArchiveVolumes>(session, officeProvider()());
        maker->select(ids);
        if (maker->selectedCount() == 0) {
            prompter().information(QStringLiteral("所选范围中没有资料。"));
            showPlan();
            return;
        }
        // Remembered before converting, since writing must use the format the pages were counted
        // in, whatever the check box shows.
        m_countedPdfA = m_pdfA->isChecked();
        {
            // The braces end the progress window's life before any message or plan is shown.
            VolumeProgress progress(QStringLiteral("计算页数"), maker->selectedCount());
            run = maker->convert(m_countedPdfA, progress);
        }
        if (run.stopped) {
            // showPlan leaves the summary alone while m_maker is empty, so this text stays
            // visible.
            m_summary->setText(QStringLiteral("已停止，没有计算完页数。"));
            showPlan();
            return;
        }
        m_maker = std::move(maker);
    } catch (const Error &e) {
        prompter().error(e.message(), QStringLiteral("提示"));
        showPlan();
        return;
    }
    replan();
    // Some failed records do not spoil the count: the others are already planned and shown, and
    // this lists what is absent from the plan.
    if (!run.failures().empty())
        prompter().error(QStringLiteral("以下 %1 份资料无法转换为 PDF，不在计划中：\n%2")
                             .arg(run.failures().size())
                             .arg(run.failureReport()),
                         QStringLiteral("提示"));
}

void TFrmVolumes::replan()
{
    if (!m_maker)
        return;
    // The combo box index is cast directly, so the order of its items has to match the values of
    // VolumeRule. The new plan replaces m_volumes whole, which also drops records moved by hand.
    m_volumes = m_maker->plan(VolumeRule(m_rule->currentIndex()), m_limit->value());
    showPlan();
}

void TFrmVolumes::showPlan(int selectVolume, qint64 selectRecord)
{
    // Filling the rows would otherwise fire itemChanged for each text and tick, and run
    // updateButtons on a half-built tree. The buttons are therefore brought up to date by hand at
    // the end.
    const QSignalBlocker block(m_plan);
    m_plan->clear();
    int records = 0, pages = 0;
    QTreeWidgetItem *select = nullptr;
    for (size_t v = 0; v < m_volumes.size(); ++v) {
        const Volume &volume = m_volumes[v];
        auto *item = new QTreeWidgetItem(m_plan);
        // Volumes are numbered from 1 with at least two digits: index 2 shows as 03, index 11 as
        // 12.
        item->setText(NameColumn, QStringLiteral("%1  %2（%3 份）")
                                      .arg(v + 1, 2, 10, QLatin1Char('0'))
                                      .arg(volume.label())
                                      .arg(volume.entries.size()));
        item->setText(PagesColumn, QString::number(volume.recordPages()));
        item->setData(NameColumn, VolumeRole, int(v));
        item->setData(NameColumn, RecordRole, qint64(0));
        // A volume over the limit is marked, not refused. With a limit of 200, 200 pages pass and
        // 201 get the tooltip.
        if (volume.recordPages() > m_limit->value())
            item->setToolTip(NameColumn, QStringLiteral("本卷资料页数超过上限"));
        // The pages the catalogue will give, counting cover and catalogue as written.
        int at = 1;
        for (const VolumeEntry &e : volume.entries) {
            auto *child = new QTreeWidgetItem(item);
            child->setText(NameColumn, e.title);
            child->setText(PagesColumn, QString::number(e.pages));
            // Only record pages are added up, starting at 1 in each volume: records of 3, 5 and 2
            // pages show 1, 4 and 9.
            child->setText(FirstPageColumn, QStringLiteral("资料第 %1 页").arg(at));
            child->setData(NameColumn, VolumeRole, int(v));
            child->setData(NameColumn, RecordRole, e.id);
            child->setFlags(child->flags() | Qt::ItemIsUserCheckable);
            child->setCheckState(PhotoColumn, e.photos ? Qt::Checked : Qt::Unchecked);
            at += e.pages;
            // The default arguments, -1 and 0, match no row, so a plain redraw selects nothing.
            if (int(v) == selectVolume && e.id == selectRecord)
                select = child;
        }
        item->setExpanded(true);
        records += int(volume.entries.size());
        pages += volume.recordPages();
    }
    // Without a count the caller's message has to stay, such as the one about a stopped run.
    if (m_maker)
        m_summary->setText(QStringLiteral("共 %1 卷，%2 份资料，资料 %3 页（另加每卷的封面、卷内目录和卷内备考表）。")
                               .arg(m_volumes.size())
                               .arg(records)
                               .arg(pages));
    if (select) {
        m_plan->setCurrentItem(select);
        m_plan->scrollToItem(select);
    }
    updateButtons();
}

// Only a record at the edge of its volume can move, and only upwards into a volume of the same
// series. Say A1 holds r1 and r2, A2 holds r3, and B1, of another series, holds r4. Then r2 can go
// down and r3 up; r3 cannot go down, being alone in its volume with another series next, and r1
// and r4 cannot move.
void TFrmVolumes::updateButtons()
{
    const QTreeWidgetItem *item = m_plan->currentItem();
    const qint64 id = item ? item->data(NameColumn, RecordRole).toLongLong() : 0;
    bool first = false, last = false;
    if (id) {
        const int v = item->data(NameColumn, VolumeRole).toInt();
        // This relies on the tree matching m_volumes: the stored index is used without a range
        // check.
        const Volume &volume = m_volumes[size_t(v)];
        first = volume.entries.front().id == id && v > 0 && m_volumes[size_t(v - 1)].series == volume.series;
        last = volume.entries.back().id == id
            && (volume.entries.size() > 1
                || (size_t(v + 1) < m_volumes.size() && m_volumes[size_t(v + 1)].series == volume.series));
    }
    m_up->setEnabled(first);
    m_down->setEnabled(last);
    m_write->setEnabled(!m_volumes.empty());
}

void TFrmVolumes::moveSelected(bool toNext)
{
    const QTreeWidgetItem *item = m_plan->currentItem();
    if (!item)
        return;
    // The ID is copied now because showPlan deletes the item.
    const qint64 id = item->data(NameColumn, RecordRole).toLongLong();
    const int v = item->data(NameColumn, VolumeRole).toInt();
    // moveEntry is given the volume and the direction but not the record, so the selected one has
    // to be at that edge; updateButtons sees to this for the two buttons.
    if (!id || !moveEntry(m_volumes, v, toNext))
        return;
    // Where the record is now.
    for (size_t i = 0; i < m_volumes.size(); ++i)
        for (const VolumeEntry &e : m_volumes[i].entries)
            if (e.id == id) {
                // The record is selected again in its new place, so the buttons are judged afresh
                // and a further click can move it on.
                showPlan(int(i), id);
                return;
            }
}

void TFrmVolumes::BtnWriteClick()
{
    if (!m_maker || m_volumes.empty())
        return;
    const QString dir = m_folder->text().trimmed();
    if (dir.isEmpty()) {
        prompter().information(QStringLiteral("请先选择输出文件夹。"));
        return;
    }
    VolumeSettings settings;
    settings.archiveCode = m_code->text().trimmed();
    settings.retention = m_retention->currentText().trimmed();
    settings.secrecy = m_secrecy->currentText().trimmed();
    bool stopped = false;
    // Cleared before the run, so written() does not show an earlier run's files after a failure.
    m_written.clear();
    QStringList removed, kept;
    try {
        VolumeProgress progress(QStringLiteral("组卷"), int(m_volumes.size()));
        try {
            m_maker->write(m_volumes, dir, m_countedPdfA, settings, progress, &stopped);
        } catch (const Error &) {
            // progress is destroyed before the outer handler runs, so the list of finished files
            // has to be saved here. Rethrowing then lets the error appear with the progress window
            // already closed.
            m_written = progress.files;
            throw;
        }
        m_written = progress.files;
        removed = progress.removed;
        kept = progress.kept;
    } catch (const Error &e) {
        QString text = e.message();
        // Volumes finished before the error are reported as written, with the folder that holds
        // them.
        if (!m_written.empty())
            text += QStringLiteral("\n\n此前已写出 %1 卷，在文件夹：\n%2").arg(m_written.size()).arg(QDir::toNativeSeparators(dir));
        prompter().error(text, QStringLiteral("提示"));
        return;
    }
    QStringList lines;
    int pages = 0;
    for (const VolumeFile &f : m_written) {
        lines << QFileInfo(f.file).fileName();
        pages += f.pages;
    }
    // The folder and file names go in through one arg call with two values, so a %4 inside the
    // folder name is not taken for a placeholder.
    QString text = QStringLiteral("已写出 %1 卷，共 %2 页，到文件夹：\n%3\n\n%4")
                       .arg(m_written.size())
                       .arg(pages)
                       .arg(QDir::toNativeSeparators(dir), lines.join(QLatin1Char('\n')));
    // Everything planned but not written counts as left out: 5 planned and 2 written gives 3.
    if (stopped)
        text += QStringLiteral("\n\n已按要求停止，%1 卷没有写出。").arg(m_volumes.size() - m_written.size());
    text += leftOverText(removed, kept);
    prompter().information(text);
}

} // namespace cf
