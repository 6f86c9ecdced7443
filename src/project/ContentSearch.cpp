#include "project/ContentSearch.h"

#include "base/Error.h"
#include "base/Progress.h"
#include "data/Database.h"
#include "project/ProjectSession.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>

#include <algorithm>

#include <sqlite3.h>

namespace cf {

bool updateContentIndex(ProjectSession &session)
{
    Connection &db = session.project().connection();
    if (!db.isConnected() || sqlite3_db_readonly(db.handle(), "main") == 1)
        return false;
    const qsizetype waiting = content::staleRecords(db).size();
    if (waiting == 0 && content::isWhole(db))
        return true; // nothing to write
    // A few records are read at once; an older project's first use shows its progress.
    const bool show = waiting > 20;
    if (show)
        ShowProgress(QStringLiteral("正在读取资料内容"), int(std::min<qsizetype>(waiting, INT_MAX)));
    struct Close
    {
        bool show;
        ~Close()
        {
            if (show)
                CloseProgress();
        }
    } close {show};
    content::update(db, [&](qsizetype done, qsizetype total) {
        if (show && (done % 10 == 0 || done == total)) {
            SetProgressDetail(QStringLiteral("已读取 %1 / %2 份资料").arg(done).arg(total));
            SetProgressPosition(int(std::min<qsizetype>(done, INT_MAX)));
        }
    });
    return true;
}

ContentFindPage::ContentFindPage(ProjectSession &session, Opener open, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_open(std::move(open))
{
    setObjectName(QStringLiteral("ContentFindPage"));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(12, 16, 12, 10);
    auto *label = new QLabel(QStringLiteral("查找内容："), this);
    m_text = new QComboBox(this);
    m_text->setObjectName(QStringLiteral("ComBoxContent"));
    m_text->setEditable(true);
    m_text->setCompleter(nullptr);
    m_text->setInsertPolicy(QComboBox::NoInsert);
    m_text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_text->setToolTip(QStringLiteral("任何文字（中文、字母、数字，词的一部分也可），不区分大小写"));
    label->setBuddy(m_text);
    m_find = new QPushButton(FindCaption, this);
    m_find->setObjectName(QStringLiteral("BtnContentFind"));
    m_list = new QTreeView(this);
    m_list->setObjectName(QStringLiteral("cxTreeContent"));
    m_results.setHorizontalHeaderLabels({QStringLiteral("资料"), QStringLiteral("内容"), QStringLiteral("ID")});
    m_list->setModel(&m_results);
    m_list->hideColumn(2);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->header()->setStretchLastSection(true);
    m_list->setColumnWidth(0, 170);
    m_list->installEventFilter(this);
    m_footer = new QLabel(this);
    m_footer->setObjectName(QStringLiteral("cxTreeContentFooter"));
    m_footer->setFrameShape(QFrame::StyledPanel);
    m_footer->setWordWrap(true);
    m_footer->hide();
    grid->addWidget(label, 0, 0);
    grid->addWidget(m_text, 0, 1);
    grid->addWidget(m_find, 0, 2);
    grid->addWidget(m_list, 1, 0, 1, 3);
    grid->addWidget(m_footer, 2, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);
    connect(m_find, &QPushButton::clicked, this, &ContentFindPage::find);
    connect(m_list, &QTreeView::doubleClicked, this, &ContentFindPage::openCurrent);
}

void ContentFindPage::find()
{
    const QString text = m_text->currentText();
    m_results.removeRows(0, m_results.rowCount());
    m_hits.clear();
    if (text.trimmed().isEmpty()) {
        m_footer->hide();
        return;
    }
    if (m_text->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0) {
        const QSignalBlocker quiet(m_text);
        m_text->insertItem(0, text);
        m_text->setCurrentIndex(0);
    }
    updateContentIndex(m_session);
    m_searched = text;
    m_hits = content::search(m_session.project().connection(), text, &m_complete);
    const NodeTree &tree = m_session.projectModel().tree();
    // In the order the tree shows the records.
    QHash<qint64, qsizetype> shown;
    for (const TreeNode *n : tree.displayOrder())
        shown.insert(n->id.toLongLong(), shown.size());
    std::stable_sort(m_hits.begin(), m_hits.end(), [&](const content::Hit &a, const content::Hit &b) {
        return shown.value(a.id, shown.size()) < shown.value(b.id, shown.size());
    });
    for (const content::Hit &h : m_hits) {
        const TreeNode *n = tree.find(QString::number(h.id));
        QList<QStandardItem *> row {new QStandardItem(n ? n->name : QStringLiteral("（ID %1）").arg(h.id)),
                                    new QStandardItem(h.line), new QStandardItem(QString::number(h.id))};
        row[1]->setToolTip(h.line);
        m_results.appendRow(row);
    }
    m_footer->setText(footerText());
    m_footer->show();
    if (!m_hits.empty()) {
        m_list->setCurrentIndex(m_results.index(0, 0));
        m_list->setFocus();
    }
}

QString ContentFindPage::footerText() const
{
    QSet<qint64> records;
    for (const content::Hit &h : m_hits)
        records.insert(h.id);
    QString text = m_hits.empty() ? QStringLiteral("没有找到包含“%1”的资料。").arg(m_searched)
                                  : QStringLiteral("共找到：%1 份资料，%2 处").arg(records.size()).arg(m_hits.size());
    if (!m_complete)
        text += QStringLiteral("（工程文件只读，资料内容索引未建立，已逐份读取）");
    return text;
}

void ContentFindPage::openCurrent()
{
    const QModelIndex current = m_list->currentIndex();
    if (!current.isValid() || current.row() >= int(m_hits.size()))
        return;
    const content::Hit &h = m_hits[size_t(current.row())];
    m_open(h.id, m_searched, h.occurrence);
}

bool ContentFindPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            openCurrent();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace cf
