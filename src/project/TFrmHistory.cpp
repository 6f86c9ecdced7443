/*
 * Implements two dialogs over a project's database: one lists the saved versions of a record, the
 * other the deleted entries in the recycle bin. Both fill a list with the database IDs stored in
 * the items, let the buttons act on the selected ones, and fill the list again after a change.
 * Version contents pass through temporary files in WorkDir on their way to the page or the text
 * comparison. The history dialog takes the record out of the page while it is open and puts it
 * back when it finishes. The bin first checks that its list still matches the database before it
 * changes anything.
 */
#include "project/TFrmHistory.h"

#include "base/Error.h"
#include "base/FileSystem.h"
#include "base/Prompter.h"
#include "base/TextDiff.h"
#include "base/WorkDir.h"
#include "data/RecordHistory.h"
#include "data/VersionRestore.h"
#include "data/RecycleBin.h"
#include "document/DocumentText.h"
#include "project/ProjectSession.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace cf {

namespace {
// A button's work: what goes wrong is said, and the dialog stays.
template<typename F>
auto guarded(F f)
{
    return [f] {
        try {
            f();
        } catch (const Error &e) {
            prompter().information(e.message());
        }
    };
}

// Times are shown in local time; an invalid one becomes a dash instead of an empty cell.
QString timeText(const QDateTime &t)
{
    return t.isValid() ? t.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QStringLiteral("—");
}

// Ties the busy cursor to a scope. Override cursors are stacked, so each set needs one restore,
// and the destructor gives it on early returns and on exceptions too: the cursor is normal again
// before guarded shows its message.
struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Common look of both lists: flat rows, columns as wide as their contents but at least 64 pixels,
// and no stretched last column.
QTreeWidget *makeList(const QStringList &headers, QWidget *parent)
{
    auto *list = new QTreeWidget(parent);
    list->setHeaderLabels(headers);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->header()->setStretchLastSection(false);
    list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    list->header()->setMinimumSectionSize(64);
    return list;
}
} // namespace

// Uses steps of 1024 and one decimal above bytes: 1023 stays "1023 字节", 1536 gives "1.5 KB" and
// 2621440 gives "2.5 MB". MB is the largest unit.
QString sizeText(qint64 bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 字节").arg(bytes);
    if (bytes < 1024 * 1024)
        return QStringLiteral("%1 KB").arg(double(bytes) / 1024, 0, 'f', 1);
    return QStringLiteral("%1 MB").arg(double(bytes) / (1024 * 1024), 0, 'f', 1);
}

// ------------------------------------------------------------------ history

TFrmHistory::TFrmHistory(ProjectSession &session, qint64 id, const QString &name, HistoryPage &page, QWidget *parent)
    : QDialog(parent), m_session(session), m_id(id), m_name(name), m_page(page)
{
    setObjectName(QStringLiteral("TFrmHistory"));
    setWindowTitle(Title + QStringLiteral(" - ") + name);
    auto *layout = new QVBoxLayout(this);
    m_current = new QLabel(this);
    m_current->setWordWrap(true);
    layout->addWidget(m_current);
    m_list = makeList({QStringLiteral("版本"), QStringLiteral("时间"), QStringLiteral("方式"), QStringLiteral("用户"),
                       QStringLiteral("大小")},
                      this);
    // Ctrl+click must be able to select a second version for the comparison.
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layout->addWidget(m_list, 1);
    auto *hint = new QLabel(QStringLiteral("单击一个版本在页面中只读查看；选两个版本（Ctrl+单击）比较它们的文字，选一个则与当前内容比较。"), this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    auto *buttons = new QDialogButtonBox(this);
    m_restore = buttons->addButton(QStringLiteral("恢复此版本(&R)"), QDialogButtonBox::ActionRole);
    m_export = buttons->addButton(QStringLiteral("导出(&E)…"), QDialogButtonBox::ActionRole);
    m_compare = buttons->addButton(QStringLiteral("比较(&C)"), QDialogButtonBox::ActionRole);
    QPushButton *close = buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    resize(640, 420);

    connect(m_restore, &QPushButton::clicked, this, guarded([this] { restoreSelected(); }));
    connect(m_export, &QPushButton::clicked, this, guarded([this] { exportSelected(); }));
    connect(m_compare, &QPushButton::clicked, this, guarded([this] { compareSelected(); }));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // A Ctrl+click that leaves two versions selected also arrives here; showSelected then does
    // nothing, so the page keeps what it shows.
    connect(m_list, &QTreeWidget::itemClicked, this, guarded([this] { showSelected(); }));
    connect(m_list, &QTreeWidget::itemActivated, this, guarded([this] { showSelected(); }));
    // Restoring and exporting need exactly one version. Comparing takes one, against the current
    // content, or two, against each other.
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] {
        const int n = int(selectedVersions().size());
        m_restore->setEnabled(n == 1);
        m_export->setEnabled(n == 1);
        m_compare->setEnabled(n == 1 || n == 2);
    });
    // The record comes back into the page, editable, whichever way the dialog closes.
    connect(this, &QDialog::finished, this, [this] {
        try {
            m_page.showRecord(m_id);
        } catch (const Error &e) {
            prompter().information(e.message());
        }
    });
    // The page lets go of the record before any version is shown in it; the finished handler above
    // is the counterpart.
    m_page.releaseRecord();
    fill();
}

// Reads the current version and the older ones anew from the database. It runs at the start and
// after a restore, which changes both.
void TFrmHistory::fill()
{
    Connection &db = m_session.project().connection();
    const history::Version now = history::current(db, m_id);
    m_current->setText(now.madeAt.isValid()
                           ? QStringLiteral("当前内容：%1 保存（%2，%3）").arg(timeText(now.madeAt), history::kindText(now.kind), now.madeBy)
                           : QStringLiteral("当前内容：保存时间不详"));
    m_list->clear();
    const std::vector<history::Version> versions = history::versions(db, m_id);
    // Walks backwards, so the version that comes last from the database stands at the top.
    for (auto it = versions.rbegin(); it != versions.rend(); ++it) {
        // A version without a known save time shows when it was replaced instead.
        auto *item = new QTreeWidgetItem(m_list, {QString::number(it->id), timeText(it->madeAt.isValid() ? it->madeAt : it->replacedAt),
                                                  history::kindText(it->kind), it->madeBy, sizeText(it->size)});
        // selectedVersions reads the number from here, not from the displayed text.
        item->setData(0, Qt::UserRole, it->id);
        item->setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
    }
    if (versions.empty())
        m_current->setText(m_current->text() + QLatin1Char('\n') + NoVersionsText);
    // The rebuilt list has no selection, so nothing can be acted on yet. On the first fill no
    // selection signal has come to disable the buttons.
    m_restore->setEnabled(false);
    m_export->setEnabled(false);
    m_compare->setEnabled(false);
}

// Returns the selected version numbers in ascending order, whatever order they were clicked in: 7
// then 3 gives 3, 7. compareSelected relies on this to take the front as the older one and the
// back as the newer one.
QList<qint64> TFrmHistory::selectedVersions() const
{
    QList<qint64> ids;
    for (const QTreeWidgetItem *item : m_list->selectedItems())
        ids << item->data(0, Qt::UserRole).toLongLong();
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Writes a version to a file of the given name in the work folder and returns its path, creating
// the folder if there is none. The same name gives the same path, so files needed at the same time
// must have different names. Throws when the version cannot be found.
QString TFrmHistory::versionFile(qint64 version, const QString &name)
{
    if (WorkDir::path().isEmpty())
        WorkDir::create();
    const QString file = QDir(WorkDir::path()).filePath(name);
    if (!history::writeVersion(m_session.project().connection(), m_id, version, file))
        throw Error(history::NoSuchVersionMessage.arg(m_id).arg(version));
    return file;
}

void TFrmHistory::showSelected()
{
    const QList<qint64> ids = selectedVersions();
    if (ids.size() != 1)
        return;
    const QString file = versionFile(ids.front(), QStringLiteral("TempVersion.tmp"));
    m_page.showVersion(file, QStringLiteral("%1 - 版本 %2（只读）").arg(m_name).arg(ids.front()));
}

// Puts an older version in place of the record's content after the user confirms. The list is
// filled again because the database has changed, and then the page loads the restored record in
// place of any version being viewed.
void TFrmHistory::restoreSelected()
{
    const QList<qint64> ids = selectedVersions();
    if (ids.size() != 1)
        return;
    // The name goes in last, so a percent sign followed by a digit in it is not taken for a
    // placeholder by a later arg().
    if (!prompter().question(RestoreQuestion.arg(ids.front()).arg(m_name)))
        return;
    if (WorkDir::path().isEmpty())
        WorkDir::create();
    history::restoreVersion(m_session.project(), m_id, ids.front(), QDir(WorkDir::path()).filePath(QStringLiteral("TempRestore.tmp")));
    fill();
    m_page.showRecord(m_id);
}

void TFrmHistory::exportSelected()
{
    const QList<qint64> ids = selectedVersions();
    if (ids.size() != 1)
        return;
    const QByteArray bytes = history::versionBytes(m_session.project().connection(), m_id, ids.front());
    // The type is judged from the first 80 bytes of the content, since a version has no file name
    // to go by. When nothing is recognised, "doc" is used.
    QString suffix = fs::wordSuffixOf(bytes.left(80));
    if (suffix.isEmpty())
        suffix = QStringLiteral("doc");
    // The suffix found above is used for the filter, the default suffix and the proposed name
    // alike. Version 3 of "合同" with suffix docx is offered as "合同-版本3.docx" in the home folder.
    const QString target = prompter().saveFileName(
        QStringLiteral("导出历史版本"), QStringLiteral("Word 文档 (*.%1)").arg(suffix), suffix,
        QDir::home().filePath(QStringLiteral("%1-版本%2.%3").arg(m_name).arg(ids.front()).arg(suffix)));
    if (target.isEmpty())
        return;
    fs::writeFile(target, bytes);
}

// Compares the text of two versions, or of one version and the current content, and returns the
// result as plain lines, each with a mark in front. With show set to false no window is opened,
// but the returned text is the same. Returns an empty string when no version or more than two are
// selected.
QString TFrmHistory::compareSelected(bool show)
{
    const QList<qint64> ids = selectedVersions();
    if (ids.isEmpty() || ids.size() > 2)
        return {};
    OfficeProcess *office = m_page.office();
    // Text is extracted with the page's office process, so without one there is nothing to compare
    // with. The exception reaches guarded when a button started this.
    if (!office)
        throw Error(QStringLiteral("文字处理程序没有运行，无法比较文字。"));
    WaitCursor wait;
    // This call also makes sure that the work folder exists, which the branch for the current
    // content below relies on.
    const QString older = versionFile(ids.front(), QStringLiteral("TempCompareA.tmp"));
    QString newer;
    QString newerName;
    if (ids.size() == 2) {
        newer = versionFile(ids.back(), QStringLiteral("TempCompareB.tmp"));
        newerName = QStringLiteral("版本 %1").arg(ids.back());
    } else {
        newer = QDir(WorkDir::path()).filePath(QStringLiteral("TempCompareB.tmp"));
        // The current content is read from the project file, not from the page. A false result
        // means the record's row is gone.
        if (!m_session.project().readDocument(m_id, newer))
            throw Error(ProjectFile::RowGoneMessage.arg(m_id));
        newerName = QStringLiteral("当前内容");
    }
    // Older text first: Removed then means found just in the older one, Added just in the newer
    // one.
    const std::vector<textdiff::Line> lines
        = textdiff::compare(documentText(office, older, WorkDir::path()), documentText(office, newer, WorkDir::path()));
    QStringList plain;
    QString html = QStringLiteral("<p>“－”只在版本 %1 中，“＋”只在%2中。</p><pre style=\"font-family: monospace\">")
                       .arg(ids.front())
                       .arg(newerName);
    int changed = 0;
    for (const textdiff::Line &l : lines) {
        // The view opens at the first change.
        if (changed == 0 && l.kind != textdiff::Line::Same)
            html += QStringLiteral("<a name=\"change\"></a>");
        // Unchanged lines get a full-width space, so their text lines up with that of the marked
        // ones.
        const QString mark = l.kind == textdiff::Line::Removed ? QStringLiteral("－ ")
                             : l.kind == textdiff::Line::Added ? QStringLiteral("＋ ")
                                                               : QStringLiteral("　 ");
        plain << mark + l.text;
        // Escaped because the document's own text may contain < or &, which the browser would read
        // as markup.
        const QString text = (mark + l.text).toHtmlEscaped();
        if (l.kind == textdiff::Line::Removed)
            html += QStringLiteral("<span style=\"background:#fdd;color:#900\">%1</span>\n").arg(text);
        else if (l.kind == textdiff::Line::Added)
            html += QStringLiteral("<span style=\"background:#dfd;color:#060\">%1</span>\n").arg(text);
        else
            html += text + QLatin1Char('\n');
        // Adds 1 for a Removed or Added line and 0 otherwise. A line replaced by another counts
        // twice: two removed and one added give 3.
        changed += l.kind != textdiff::Line::Same;
    }
    html += QStringLiteral("</pre>");
    // Prepended at the end, as the number of changes is known after the loop.
    html.prepend(changed == 0 ? QStringLiteral("<p><b>两者的文字相同。</b></p>")
                              : QStringLiteral("<p><b>%1 行不同。</b></p>").arg(changed));
    if (show) {
        // The window is not modal and holds its own text, so several comparisons can stay open
        // while the temporary files are written again. It deletes itself when closed, or goes with
        // this dialog as its child.
        auto *view = new QDialog(this);
        view->setAttribute(Qt::WA_DeleteOnClose);
        view->setWindowTitle(QStringLiteral("比较 - %1：版本 %2 与%3").arg(m_name).arg(ids.front()).arg(newerName));
        auto *layout = new QVBoxLayout(view);
        auto *text = new QTextBrowser(view);
        text->setHtml(html);
        // Without changes there is no such anchor and the view stays at the top.
        text->scrollToAnchor(QStringLiteral("change"));
        layout->addWidget(text);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, view);
        connect(buttons, &QDialogButtonBox::rejected, view, &QDialog::close);
        layout->addWidget(buttons);
        view->resize(720, 520);
        view->show();
    }
    return plain.join(QLatin1Char('\n'));
}

// ------------------------------------------------------------------ bin

TFrmRecycleBin::TFrmRecycleBin(ProjectSession &session, HistoryPage &page, QWidget *parent)
    : QDialog(parent), m_session(session), m_page(page)
{
    setObjectName(QStringLiteral("TFrmRecycleBin"));
    setWindowTitle(Title);
    auto *layout = new QVBoxLayout(this);
    m_list = makeList({QStringLiteral("名称"), QStringLiteral("原位置"), QStringLiteral("删除时间"), QStringLiteral("来源"),
                       QStringLiteral("节点"), QStringLiteral("大小")},
                      this);
    layout->addWidget(m_list, 1);
    auto *buttons = new QDialogButtonBox(this);
    m_restore = buttons->addButton(QStringLiteral("还原(&R)"), QDialogButtonBox::ActionRole);
    m_purge = buttons->addButton(QStringLiteral("彻底删除(&D)"), QDialogButtonBox::ActionRole);
    m_empty = buttons->addButton(QStringLiteral("清空回收站(&E)"), QDialogButtonBox::ActionRole);
    QPushButton *close = buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    resize(720, 400);
    connect(m_restore, &QPushButton::clicked, this, guarded([this] { restoreSelected(); }));
    connect(m_purge, &QPushButton::clicked, this, guarded([this] { purgeSelected(); }));
    connect(m_empty, &QPushButton::clicked, this, guarded([this] { emptyBin(); }));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QTreeWidget::itemActivated, this, guarded([this] { restoreSelected(); }));
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] {
        // The current item can be unselected, for example after a Ctrl+click on it, so both
        // conditions are checked.
        const bool one = m_list->currentItem() && m_list->currentItem()->isSelected();
        m_restore->setEnabled(one);
        m_purge->setEnabled(one);
    });
    // A shortcut's default context is the whole window, so Delete works wherever the focus is in
    // this dialog. purgeSelected copes with an empty list.
    auto *del = new QShortcut(QKeySequence::Delete, m_list);
    connect(del, &QShortcut::activated, this, guarded([this] { purgeSelected(); }));
    fill();
}

// Rebuilds the list from the database. Clearing deletes the old items, so an item pointer taken
// before this call must not be used after it.
void TFrmRecycleBin::fill()
{
    m_list->clear();
    const std::vector<recycle::Entry> entries = recycle::entries(m_session.project().connection());
    for (const recycle::Entry &e : entries) {
        auto *item = new QTreeWidgetItem(m_list, {e.name, e.path, e.deletedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                                  recycle::kindText(e.kind), QString::number(e.nodes), sizeText(e.size)});
        item->setData(0, Qt::UserRole, e.id);
        // The node count is kept as a number for the question in purgeSelected.
        item->setData(1, Qt::UserRole, e.nodes);
        item->setTextAlignment(5, Qt::AlignRight | Qt::AlignVCenter);
    }
    // The first entry is preselected, so the buttons and keys have something to act on. For an
    // empty bin there is no selection and all three buttons are disabled below.
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    const bool any = m_list->topLevelItemCount() > 0;
    m_restore->setEnabled(any);
    m_purge->setEnabled(any);
    m_empty->setEnabled(any);
}

// Tells whether the listed IDs are still those in the database. Both lists are sorted first, so
// order plays no part: 5, 2 shown and 2, 5 stored are equal. On false the list has already been
// refilled and the user told, which destroys the callers' item pointers; they have to return at
// once.
bool TFrmRecycleBin::showsTheBin()
{
    QList<qint64> shown;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        shown << m_list->topLevelItem(i)->data(0, Qt::UserRole).toLongLong();
    QList<qint64> stored;
    for (const recycle::Entry &e : recycle::entries(m_session.project().connection()))
        stored << e.id;
    std::sort(shown.begin(), shown.end());
    std::sort(stored.begin(), stored.end());
    if (shown == stored)
        return true;
    // Another writer restored, erased or added meanwhile: the user decides on what is there.
    fill();
    prompter().information(ChangedElsewhereMessage);
    return false;
}

void TFrmRecycleBin::restoreSelected()
{
    QTreeWidgetItem *item = m_list->currentItem();
    // The null test comes first, and item stays valid after showsTheBin just when that returns
    // true.
    if (!item || !showsTheBin())
        return;
    const recycle::Restored back = recycle::restore(m_session.project().connection(), item->data(0, Qt::UserRole).toLongLong());
    // Copied before fill, which deletes the item, because the message at the end still needs the
    // name.
    const QString name = item->text(0);
    fill();
    // The page's tree is loaded again with the ID of the restored top node. The message follows
    // last, so list and tree are up to date behind it.
    m_page.reloadTree(back.topId);
    if (back.atRoot)
        prompter().information(AtRootMessage.arg(name));
}

void TFrmRecycleBin::purgeSelected()
{
    QTreeWidgetItem *item = m_list->currentItem();
    // Checked before the question, so that the name and node count the user confirms belong to an
    // entry that is still there.
    if (!item || !showsTheBin())
        return;
    if (!prompter().question(PurgeQuestion.arg(item->text(0)).arg(item->data(1, Qt::UserRole).toLongLong())))
        return;
    // Set after the question, so the busy cursor does not cover the time the user takes to answer.
    WaitCursor wait;
    recycle::purge(m_session.project().connection(), item->data(0, Qt::UserRole).toLongLong());
    fill();
}

void TFrmRecycleBin::emptyBin()
{
    const int n = m_list->topLevelItemCount();
    // The order of the tests matters: an empty list asks nothing, and a changed bin ends here
    // before the question. n was taken before the check, but it is used further just when the list
    // was not refilled.
    if (n == 0 || !showsTheBin() || !prompter().question(EmptyQuestion.arg(n)))
        return;
    // Only what was shown and counted in the question.
    QList<qint64> shown;
    for (int i = 0; i < n; ++i)
        shown << m_list->topLevelItem(i)->data(0, Qt::UserRole).toLongLong();
    WaitCursor wait;
    // Takes the listed IDs, so an entry that another writer adds while the question is open stays
    // in the bin and appears with the fill below.
    recycle::purgeEntries(m_session.project().connection(), shown);
    fill();
}

} // namespace cf
