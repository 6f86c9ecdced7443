/*
 * Lists the findings of the record check and leads from a row to the place where it can be put
 * right. Each pass goes through recheck(): the open document is stored, the content index updated,
 * the check run, and fill() turns m_findings into rows. Row r of the model is m_findings[r], which
 * openCurrent() relies on. The dialog reaches the project window through LintWindowActions, whose
 * functions may be unset and are tested before use. The exports write the findings of the last
 * check and do not run a new one.
 */
#include "records/TFrmLint.h"

#include "base/Error.h"
#include "base/FileSystem.h"
#include "base/Prompter.h"
#include "base/Settings.h"
#include "data/ContentIndex.h"
#include "project/ContentSearch.h"
#include "project/DocumentCycle.h"
#include "project/ProjectSession.h"
#include "project/TFrmChild.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace cf {

namespace {

// Calls the given function when the watched widget gets Return or Enter. The parent passed in owns
// the filter, so it goes away with the dialog.
class EnterOpens : public QObject
{
public:
    EnterOpens(QObject *parent, std::function<void()> open) : QObject(parent), m_open(std::move(open)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_open();
                // Reporting the key as handled keeps the view and the dialog from acting on it as
                // well.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_open;
};

// Proposes a file beside the project file. completeBaseName() cuts at the last dot, so
// "Tower.v2.db" with suffix "csv" gives "Tower.v2 资料检查.csv".
QString defaultName(ProjectSession &session, const QString &suffix)
{
    const QFileInfo project(session.projectPath);
    return project.absoluteDir().filePath(project.completeBaseName() + QStringLiteral(" 资料检查.") + suffix);
}

} // namespace

// Ends with a first recheck(), which touches the list, the summary, the check box and the
// statistics button, so all of them must be created before it.
TFrmLint::TFrmLint(ProjectSession &session, LintWindowActions actions, QWidget *parent)
    : QDialog(parent)
    , m_session(session)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("FrmLint"));
    setWindowTitle(RecordLint::Caption);
    resize(860, 520);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("LblSummary"));
    m_summary->setWordWrap(true);
    m_list = new QTreeView(this);
    m_list->setObjectName(QStringLiteral("cxTreeLint"));
    m_rows.setHorizontalHeaderLabels({QStringLiteral("类别"), QStringLiteral("资料"), QStringLiteral("位置"), QStringLiteral("缺少什么")});
    m_list->setModel(&m_rows);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAlternatingRowColors(true);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->header()->setStretchLastSection(true);
    m_list->setColumnWidth(0, 90);
    m_list->setColumnWidth(1, 200);
    m_list->setColumnWidth(2, 180);
    // The filter sits on the list alone, so Enter opens a record while the list has the focus and
    // is left alone in the other widgets.
    m_list->installEventFilter(new EnterOpens(this, [this] { openCurrent(); }));
    connect(m_list, &QTreeView::doubleClicked, this, &TFrmLint::openCurrent);

    m_applications = new QCheckBox(ApplicationsCaption, this);
    m_applications->setObjectName(QStringLiteral("CkBoxApplications"));
    m_applications->setToolTip(QStringLiteral("勾选后，没有插入报验表的检验批资料列为缺漏（本设置保存在工程文件中）"));
    auto *again = new QPushButton(RecheckCaption, this);
    again->setObjectName(QStringLiteral("BtnRecheck"));
    m_statistics = new QPushButton(StatisticsCaption, this);
    m_statistics->setObjectName(QStringLiteral("BtnStatistics"));
    auto *csv = new QPushButton(CsvCaption, this);
    csv->setObjectName(QStringLiteral("BtnExportCsv"));
    auto *pdf = new QPushButton(PdfCaption, this);
    pdf->setObjectName(QStringLiteral("BtnExportPdf"));
    auto *close = new QPushButton(QStringLiteral("关闭(&C)"), this);
    close->setObjectName(QStringLiteral("BtnClose"));
    again->setShortcut(QKeySequence(Qt::Key_F5));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_applications);
    buttons->addStretch(1);
    for (QPushButton *b : {again, m_statistics, csv, pdf, close}) {
        // Push buttons in a dialog are auto-default and would be clicked by Enter; that key is
        // meant for the list.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);

    connect(again, &QPushButton::clicked, this, &TFrmLint::recheck);
    connect(m_statistics, &QPushButton::clicked, this, [this] {
        // The button is disabled while there is no such action, but the call is tested too. The
        // recheck then drops findings that the statistics have settled.
        if (m_actions.runStatistics)
            m_actions.runStatistics();
        recheck();
    });
    connect(csv, &QPushButton::clicked, this, &TFrmLint::exportCsv);
    connect(pdf, &QPushButton::clicked, this, &TFrmLint::exportPdf);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(m_applications, &QCheckBox::toggled, this, &TFrmLint::setApplications);
    recheck();
}

// The dialog is a direct child of the window, and that is how an open one is found again. It
// deletes itself on closing, so after that the next call builds a new one.
void TFrmLint::openFor(TFrmChild &window)
{
    if (auto *open = window.findChild<TFrmLint *>(QString(), Qt::FindDirectChildrenOnly)) {
        open->recheck();
        open->raise();
        open->activateWindow();
        return;
    }
    // The actions keep this plain pointer. They belong to a child of the window and so do not
    // outlive it.
    TFrmChild *w = &window;
    LintWindowActions actions;
    actions.storeOpenDocument = [w] {
        if (w->session().currentDocId > 0)
            w->cycle().storeOpenDocument(w->session().currentDocId);
    };
    actions.openRecord = [w](qint64 id) {
        // The list may be older than the tree; when the record is no longer found, nothing
        // happens. The node is focused first because openProjectNode() is not told which node to
        // open.
        if (TreeNode *node = w->session().projectModel().tree().find(QString::number(id))) {
            w->focusProjectNode(node);
            w->openProjectNode();
            w->window()->raise();
        }
    };
    actions.openProjectInfo = [w] { w->runCommand(QStringLiteral("dxBarGcInfo")); };
    // Without a host the action stays unset, and fill() then keeps the statistics button disabled.
    if (w->host())
        actions.runStatistics = [w] { w->runCommand(QStringLiteral("dxBarFBFxSum")); };
    auto *dialog = new TFrmLint(window.session(), std::move(actions), &window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Over the lower part of the main window: a record opened from the list
    // shows its head above it.
    const QRect main = window.window()->frameGeometry();
    // For a main window of 1000 x 700 at (0, 0) the size becomes 860 x 350, and the next line
    // places it at (109, 289), 30 and 60 pixels in from the right and bottom edges.
    dialog->resize(std::min(860, main.width() - 40), std::min(400, main.height() / 2));
    dialog->move(main.right() - dialog->width() - 30, main.bottom() - dialog->height() - 60);
    dialog->show();
}

// The order matters: text still being edited must be stored before the index is updated, and both
// must be done before the check reads the project.
void TFrmLint::recheck()
{
    if (m_actions.storeOpenDocument)
        m_actions.storeOpenDocument();
    // A file that can only be read is only looked at: the setting cannot change either.
    const bool writable = updateContentIndex(m_session);
    {
        // Setting the box would otherwise emit toggled() and call setApplications(), which writes
        // the setting again and starts a second check inside this one.
        const QSignalBlocker quiet(m_applications);
        m_applications->setChecked(RecordLint::usesApplications(m_session.project().connection()));
        m_applications->setEnabled(writable);
    }
    m_findings = RecordLint::check(m_session, &m_complete);
    fill();
}

// Rebuilds the rows in the order of m_findings; keep that order, as the row number is the only
// link back to a finding.
void TFrmLint::fill()
{
    m_rows.removeRows(0, m_rows.rowCount());
    bool statistics = false;
    for (const LintFinding &f : m_findings) {
        QList<QStandardItem *> row {new QStandardItem(LintFinding::kindText(f.kind)), new QStandardItem(f.record),
                                    new QStandardItem(f.path), new QStandardItem(f.what)};
        row[3]->setToolTip(f.what);
        m_rows.appendRow(row);
        statistics = statistics || f.kind == LintFinding::Kind::StaleStatistics || f.kind == LintFinding::Kind::NotStatistics;
    }
    // Needs both a finding about statistics and a way to run them.
    m_statistics->setEnabled(statistics && bool(m_actions.runStatistics));
    m_summary->setText(summary());
    // Selecting the first row and giving the list the focus lets the user go on with Enter
    // straight after a check.
    if (m_rows.rowCount() > 0)
        m_list->setCurrentIndex(m_rows.index(0, 0));
    m_list->setFocus();
}

// Counts findings and distinct records separately, leaving out findings with ID 0. Three findings
// with IDs 7, 7 and 0 give 3 items in 1 record.
QString TFrmLint::summary() const
{
    if (m_findings.empty())
        return NothingMissingText;
    QSet<qint64> records;
    for (const LintFinding &f : m_findings)
        if (f.id)
            records.insert(f.id);
    QString text = QStringLiteral("共 %1 项缺漏，涉及 %2 份资料。双击一行（或按回车）打开该资料；填写后按“重新检查”（F5）。")
                       .arg(m_findings.size())
                       .arg(records.size());
    if (!AppSettings::current().AutoDate)
        text += QStringLiteral("设置中没有自动填写日期，日期没有检查。");
    if (!m_complete)
        text += QStringLiteral("工程文件只读，资料内容已逐份读取。");
    return text;
}

void TFrmLint::openCurrent()
{
    const QModelIndex current = m_list->currentIndex();
    // There is no current row when the list is empty. The bound also guards the index into
    // m_findings.
    if (!current.isValid() || current.row() >= int(m_findings.size()))
        return;
    const LintFinding &f = m_findings[size_t(current.row())];
    // Findings about the project information are handled before the ID is looked at, since they
    // lead to another dialog and not to a record.
    if (f.kind == LintFinding::Kind::EmptyInfo) {
        if (m_actions.openProjectInfo)
            m_actions.openProjectInfo();
        return;
    }
    if (f.id && m_actions.openRecord)
        m_actions.openRecord(f.id);
}

void TFrmLint::exportCsv()
{
    const QString path = prompter().saveFileName(QStringLiteral("导出资料检查表"), QStringLiteral("CSV 表格 (*.csv)"),
                                                 QStringLiteral("csv"), defaultName(m_session, QStringLiteral("csv")));
    // An empty path means that the user cancelled.
    if (path.isEmpty())
        return;
    fs::writeFile(path, RecordLint::csv(m_findings));
    prompter().information(QStringLiteral("资料检查表已导出：%1").arg(QDir::toNativeSeparators(path)));
}

void TFrmLint::exportPdf()
{
    const QString path = prompter().saveFileName(QStringLiteral("导出资料检查表"), QStringLiteral("PDF 文件 (*.pdf)"),
                                                 QStringLiteral("pdf"), defaultName(m_session, QStringLiteral("pdf")));
    if (path.isEmpty())
        return;
    // Takes the stored findings as exportCsv() does, and passes the project's base name along with
    // them.
    fs::writeFile(path, RecordLint::pdf(m_findings, QFileInfo(m_session.projectPath).completeBaseName()));
    prompter().information(QStringLiteral("资料检查表已导出：%1").arg(QDir::toNativeSeparators(path)));
}

// The setting is written first, because recheck() reads it back from the project to set the box
// and to check by it.
void TFrmLint::setApplications(bool on)
{
    RecordLint::setUsesApplications(m_session.project().connection(), on);
    recheck();
}

} // namespace cf
