#include "records/TFrmBatchPrint.h"

#include "base/Error.h"
#include "base/Prompter.h"
#include "document/LibreOfficeHost.h"
#include "project/DocumentCycle.h"
#include "project/ProjectSession.h"
#include "project/TFrmChild.h"
#include "project/Resources.h"
#include "project/TreeModel.h"
#include "records/Progress.h"
#include "records/ProjectOutput.h"
#include "records/TFrmSigning.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace cf {

namespace {

enum Column { CheckColumn = 0, NameColumn, IdColumn, PidColumn, SidColumn, TidColumn, ColumnCount };

bool defaultChooser(OutputHost::PrintOptions &options, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("批量打印"));
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintCollateCopies);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    options.printer = printer.printerName();
    options.copies = printer.copyCount();
    options.collate = printer.collateCopies();
    options.toFile = printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : QString();
    return true;
}

TFrmBatchPrint::PrinterChooser &chooser()
{
    static TFrmBatchPrint::PrinterChooser c = defaultChooser;
    return c;
}

std::function<OfficeProcess *()> &officeProvider()
{
    static std::function<OfficeProcess *()> p = [] { return LibreOfficeHost::startShared(); };
    return p;
}

// The progress window over a run: the record's name, the count, the
// percentage, and a button that stops the run after the current record.
class ProgressLines : public OutputObserver
{
public:
    ProgressLines(const QString &title, int total)
        : m_title(title)
    {
        ShowProgress(title, total);
        SetProgressStoppable(QStringLiteral("停止(&S)"));
    }
    ~ProgressLines() override { CloseProgress(); }

    bool starting(int index, int total, const QString &name) override
    {
        if (ProgressStopRequested())
            return false;
        SetProgressTitle(QStringLiteral("%1：第 %2 份，共 %3 份").arg(m_title).arg(index + 1).arg(total));
        SetProgressDetail(name);
        return !ProgressStopRequested();
    }
    void finished(const OutputResult &) override { StepProgress(1); }
    void merging() override { SetProgressDetail(QStringLiteral("正在合并 PDF 并生成书签……")); }

private:
    QString m_title;
};

} // namespace

void TFrmBatchPrint::setPrinterChooser(PrinterChooser c)
{
    chooser() = c ? std::move(c) : PrinterChooser(defaultChooser);
}

void TFrmBatchPrint::setOfficeProvider(std::function<OfficeProcess *()> provider)
{
    officeProvider() = provider ? std::move(provider) : [] { return LibreOfficeHost::startShared(); };
}

TFrmBatchPrint::TFrmBatchPrint(TFrmChild &window, QWidget *parent)
    : QDialog(parent)
    , m_window(window)
{
    setObjectName(QStringLiteral("TFrmBatchPrint"));
    setWindowTitle(QStringLiteral("批量打印"));
    resize(520, 600);
    auto *layout = new QVBoxLayout(this);

    m_heading = new QLabel(Heading, this);
    m_heading->setObjectName(QStringLiteral("LblTitle"));
    layout->addWidget(m_heading);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("cxTreeBatch"));
    m_tree->setColumnCount(ColumnCount);
    m_tree->setHeaderLabels({QString(), QStringLiteral("名称"), QStringLiteral("ID"), QStringLiteral("PID"),
                             QStringLiteral("SID"), QStringLiteral("TID")});
    for (int c = IdColumn; c <= TidColumn; ++c)
        m_tree->setColumnHidden(c, true);
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(CheckColumn, QHeaderView::Interactive);
    m_tree->header()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    m_tree->setColumnWidth(CheckColumn, 120);
    m_tree->setUniformRowHeights(true);
    // The focus frame goes round the row, not round the empty cell beside a box.
    m_tree->setAllColumnsShowFocus(true);
    layout->addWidget(m_tree, 1);

    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("PanelHint"));
    m_hint->setVisible(false);
    layout->addWidget(m_hint);

    auto *pdfRow = new QHBoxLayout;
    m_pdfKind = new QComboBox(this);
    m_pdfKind->setObjectName(QStringLiteral("CBoxPdfKind"));
    m_pdfKind->addItems({QStringLiteral("合并为一个 PDF（带书签）"), QStringLiteral("每个资料一个 PDF（按工程树分文件夹）")});
    m_pdfA = new QCheckBox(QStringLiteral("PDF/A 归档格式"), this);
    m_pdfA->setObjectName(QStringLiteral("CkBoxPdfA"));
    pdfRow->addWidget(m_pdfKind, 1);
    pdfRow->addWidget(m_pdfA);
    m_signPdf = new QCheckBox(QStringLiteral("数字签名(&G)"), this);
    m_signPdf->setObjectName(QStringLiteral("CkBoxSignPdf"));
    m_signPdf->setToolTip(QStringLiteral("用 PKCS#12 证书对导出的 PDF 进行数字签名"));
    pdfRow->addWidget(m_signPdf);
    layout->addLayout(pdfRow);

    auto *buttons = new QHBoxLayout;
    m_export = new QPushButton(QStringLiteral("导出PDF(&D)…"), this);
    m_export->setObjectName(QStringLiteral("BtnExport"));
    m_print = new QPushButton(QStringLiteral("打印(&P)"), this);
    m_print->setObjectName(QStringLiteral("BtnPrint"));
    m_close = new QPushButton(QStringLiteral("关闭(&C)"), this);
    m_close->setObjectName(QStringLiteral("BtnClose"));
    buttons->addWidget(m_export);
    buttons->addStretch(1);
    buttons->addWidget(m_print);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);

    connect(m_print, &QPushButton::clicked, this, [this] { printSelected(); });
    connect(m_export, &QPushButton::clicked, this, [this] { exportSelected(); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    QTimer::singleShot(1, this, [this] { fillTree(); });
}

TFrmBatchPrint::~TFrmBatchPrint() = default;

QTreeWidgetItem *TFrmBatchPrint::addItem(QTreeWidgetItem *parent, const TreeNode &node)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem;
    item->setText(NameColumn, node.name);
    item->setIcon(NameColumn, nodeIcon(TreeModel::imageFor(TreeModel::ProjectTree, node)));
    item->setText(IdColumn, node.id);
    item->setText(PidColumn, node.pid);
    item->setText(SidColumn, node.sid);
    item->setText(TidColumn, node.tid);
    Qt::ItemFlags flags = item->flags() | Qt::ItemIsUserCheckable;
    // Checking a folder or group checks what is below it; a mixed branch shows as partly checked.
    if (!node.isDocument())
        flags |= Qt::ItemIsAutoTristate;
    item->setFlags(flags);
    // The whole project is what is printed most often: it starts ticked.
    item->setCheckState(CheckColumn, Qt::Checked);
    return item;
}

void TFrmBatchPrint::fillTree()
{
    if (m_filled)
        return;
    m_filled = true;
    QList<QTreeWidgetItem *> top;
    // Items are made parents first and attached to the view at the end, so a
    // project of thousands of records fills in one step.
    for (const TreeNode *node : m_window.session().projectModel().tree().displayOrder()) {
        QTreeWidgetItem *parent = node->parent ? m_byId.value(node->parent->id) : nullptr;
        QTreeWidgetItem *item = addItem(parent, *node);
        if (!parent)
            top << item;
        m_byId.insert(node->id, item);
        if (node->isDocument())
            m_documents.emplace_back(node->id, item);
    }
    m_tree->addTopLevelItems(top);
    for (QTreeWidgetItem *t : top)
        t->setExpanded(true);
    if (!top.isEmpty())
        m_tree->setCurrentItem(top.first(), NameColumn);
    // The check boxes move right with the tree's indentation.
    int depth = 0;
    for (const TreeNode *node : m_window.session().projectModel().tree().displayOrder())
        depth = std::max(depth, node->level);
    m_tree->setColumnWidth(CheckColumn, std::min(400, 40 + m_tree->indentation() * (depth + 1)));
}

QTreeWidgetItem *TFrmBatchPrint::item(const QString &id) const
{
    return m_byId.value(id);
}

QStringList TFrmBatchPrint::checkedDocuments() const
{
    QStringList ids;
    for (const auto &[id, item] : m_documents)
        if (item->checkState(CheckColumn) == Qt::Checked)
            ids << id;
    return ids;
}

void TFrmBatchPrint::runOutput(TFrmChild &window, const QStringList &ids, const QString &title,
                               const std::function<OutputRun(ProjectOutput &, OutputObserver &)> &work,
                               const QString &doneText, const pdfsign::Certificate *certificate)
{
    ProjectSession &session = window.session();
    OutputRun run;
    try {
        // The record on screen goes out as the user sees it: its edits are stored first.
        if (session.currentDocId >= 0)
            window.cycle().storeOpenDocument(session.currentDocId);
        if (!confirmUnsignedOutput(session, officeProvider()(), ids, &window))
            return;
        ProjectOutput output(session, officeProvider()());
        output.select(ids);
        if (certificate)
            output.finishPdf = [certificate](const QString &pdf) { pdfsign::signFile(pdf, *certificate); };
        ProgressLines progress(title, int(output.records().size()));
        run = work(output, progress);
    } catch (const Error &e) {
        prompter().error(e.message(), QStringLiteral("提示"));
        return;
    }
    int done = 0, pages = 0;
    for (const OutputResult &r : run.results)
        if (r.error.isEmpty()) {
            ++done;
            pages += r.pages;
        }
    QString text = doneText.arg(done).arg(pages);
    if (run.stopped)
        text += QStringLiteral("\n已按要求停止，%1 份资料没有处理。").arg(run.total - int(run.results.size()));
    const auto failed = run.failures();
    if (!failed.empty()) {
        text += QStringLiteral("\n\n以下 %1 份资料没有完成：\n%2").arg(failed.size()).arg(run.failureReport());
        prompter().error(text, QStringLiteral("提示"));
    } else {
        prompter().information(text);
    }
}

void TFrmBatchPrint::printSelected()
{
    const QStringList ids = checkedDocuments();
    if (ids.isEmpty()) {
        prompter().information(NothingChecked);
        return;
    }
    OutputHost::PrintOptions options;
    if (!chooser()(options, this))
        return;
    if (!options.toFile.isEmpty()) {
        // Printing into a file is the PDF archive of the same records.
        const QString file = options.toFile;
        runOutput(m_window, ids, QStringLiteral("导出PDF"),
                  [&](ProjectOutput &o, OutputObserver &p) { return o.exportMerged(file, false, p); },
                  QStringLiteral("已导出 %1 份资料，共 %2 页，到：\n") + file);
        return;
    }
    runOutput(m_window, ids, QStringLiteral("批量打印"),
              [&](ProjectOutput &o, OutputObserver &p) { return o.print(options, p); },
              QStringLiteral("已打印 %1 份资料，共 %2 页。"));
}

void TFrmBatchPrint::exportSelected()
{
    const QStringList ids = checkedDocuments();
    if (ids.isEmpty()) {
        prompter().information(NothingChecked);
        return;
    }
    const bool pdfA = m_pdfA->isChecked();
    std::optional<pdfsign::Certificate> certificate;
    if (m_signPdf->isChecked() && !(certificate = TFrmPdfCertificate::ask(this)))
        return;
    const QString start = QFileInfo(m_window.caption()).absolutePath();
    if (m_pdfKind->currentIndex() == 0) {
        const QString name = ProjectOutput::safeFileName(ProjectOutput::projectNameOf(m_window.session()));
        const QString file = prompter().saveFileName(QStringLiteral("导出PDF"), QStringLiteral("PDF 文件 (*.pdf)"),
                                                     QStringLiteral("pdf"), QDir(start).filePath(name + QStringLiteral(".pdf")));
        if (file.isEmpty())
            return;
        runOutput(m_window, ids, QStringLiteral("导出PDF"),
                  [&](ProjectOutput &o, OutputObserver &p) { return o.exportMerged(file, pdfA, p); },
                  QStringLiteral("已导出 %1 份资料，共 %2 页，到：\n") + file, certificate ? &*certificate : nullptr);
    } else {
        const QString dir = prompter().folderName(QStringLiteral("导出PDF到文件夹"), start);
        if (dir.isEmpty())
            return;
        runOutput(m_window, ids, QStringLiteral("导出PDF"),
                  [&](ProjectOutput &o, OutputObserver &p) { return o.exportEach(dir, pdfA, p); },
                  QStringLiteral("已导出 %1 份资料，共 %2 页，到文件夹：\n") + dir, certificate ? &*certificate : nullptr);
    }
}

void TFrmBatchPrint::execFor(TFrmChild &window, QWidget *parent)
{
    // The choice is made on the file's tree, another writer's rows included.
    window.syncWithFile();
    TFrmBatchPrint dialog(window, parent);
    dialog.exec();
}

void TFrmBatchPrint::exportWholeProject(TFrmChild &window)
{
    window.syncWithFile();
    const QFileInfo project(window.caption());
    const QString file = prompter().saveFileName(
        QStringLiteral("导出PDF"), QStringLiteral("PDF 文件 (*.pdf)"), QStringLiteral("pdf"),
        project.absoluteDir().filePath(project.completeBaseName() + QStringLiteral(".pdf")));
    if (file.isEmpty())
        return;
    runOutput(window, {}, QStringLiteral("导出PDF"),
              [&](ProjectOutput &o, OutputObserver &p) { return o.exportMerged(file, false, p); },
              QStringLiteral("已导出 %1 份资料，共 %2 页，到：\n") + file);
}

} // namespace cf
