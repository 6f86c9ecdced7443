#include "project/TFrmFindGrid.h"

#include "base/Prompter.h"
#include "project/ProjectSession.h"
#include "project/TFrmChild.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace cf {

namespace {

QComboBox *historyBox(QWidget *parent, const QString &name)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    box->setCompleter(nullptr); // no automatic completion
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return box;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setFixedSize(100, 25);
    return b;
}

// The text box's history follows FindGrid's rule; the box shows what it holds.
void remember(QComboBox &box, const QString &text)
{
    QStringList history;
    for (int i = 0; i < box.count(); ++i)
        history << box.itemText(i);
    if (!FindGrid::remember(history, text))
        return;
    const QSignalBlocker quiet(&box);
    const QString typed = box.currentText();
    box.addItem(text);
    box.setEditText(typed);
}

} // namespace

TFrmFindGrid::TFrmFindGrid(TFrmChild &window, FindGrid::Mode mode, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
    , m_window(window)
    , m_find(mode == FindGrid::Mode::TemplateTree ? window.session().templateModel().tree()
                                                  : window.session().projectModel().tree(),
             mode)
{
    setObjectName(QStringLiteral("FrmFindGrid"));
    setWindowTitle(FindGrid::Caption);
    QFont f(QStringLiteral("宋体"));
    f.setPointSize(9);
    setFont(f);
    resize(482, 159);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("cxPageControl1"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 4, 6);
    outer->addWidget(m_pages);

    // " 查找(&D) "
    auto *findPage = new QWidget;
    auto *findGrid = new QGridLayout(findPage);
    findGrid->setContentsMargins(12, 16, 12, 10);
    auto *label1 = new QLabel(QStringLiteral("查找内容："), findPage);
    label1->setObjectName(QStringLiteral("Label1"));
    ComBoxFind = historyBox(findPage, QStringLiteral("ComBoxFind"));
    BtnFind = button(findPage, QStringLiteral("BtnFind"), FindGrid::FindCaption);
    BtnCancel = button(findPage, QStringLiteral("BtnCancel"), QStringLiteral("取消(&C)"));
    findGrid->addWidget(label1, 0, 0);
    findGrid->addWidget(ComBoxFind, 0, 1, 1, 3);
    findGrid->setRowStretch(1, 1);
    findGrid->addWidget(BtnFind, 2, 2);
    findGrid->addWidget(BtnCancel, 2, 3);
    findGrid->setColumnStretch(1, 1);
    m_pages->addTab(findPage, FindPageCaption);

    // " 过滤(&G) "
    auto *filterPage = new QWidget;
    auto *filterGrid = new QGridLayout(filterPage);
    filterGrid->setContentsMargins(12, 16, 12, 10);
    auto *label2 = new QLabel(QStringLiteral("查找内容："), filterPage);
    label2->setObjectName(QStringLiteral("Label2"));
    ComBoxGL = historyBox(filterPage, QStringLiteral("ComBoxGL"));
    BtnGL = button(filterPage, QStringLiteral("BtnGL"), QStringLiteral("过滤(&F)"));
    cxTreeGL = new QTreeView(filterPage);
    cxTreeGL->setObjectName(QStringLiteral("cxTreeGL"));
    m_results.setHorizontalHeaderLabels({QStringLiteral("名称"), QStringLiteral("ID")});
    cxTreeGL->setModel(&m_results);
    cxTreeGL->hideColumn(1);
    cxTreeGL->setRootIsDecorated(false);
    cxTreeGL->setUniformRowHeights(true);
    cxTreeGL->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxTreeGL->setSortingEnabled(false);
    cxTreeGL->header()->setSectionsClickable(false);
    cxTreeGL->setStyleSheet(QStringLiteral("QTreeView::item { height: 19px; }"));
    m_footer = new QLabel(filterPage);
    m_footer->setObjectName(QStringLiteral("cxTreeGLFooter"));
    m_footer->setFrameShape(QFrame::StyledPanel);
    m_footer->hide();
    filterGrid->addWidget(label2, 0, 0);
    filterGrid->addWidget(ComBoxGL, 0, 1);
    filterGrid->addWidget(BtnGL, 0, 2);
    filterGrid->addWidget(cxTreeGL, 1, 0, 1, 3);
    filterGrid->addWidget(m_footer, 2, 0, 1, 3);
    filterGrid->setColumnStretch(1, 1);
    filterGrid->setRowStretch(1, 1);
    m_pages->addTab(filterPage, FilterPageCaption);

    BtnFind->setDefault(true);
    connect(BtnFind, &QPushButton::clicked, this, &TFrmFindGrid::findNext);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnGL, &QPushButton::clicked, this, &TFrmFindGrid::listMatches);
    connect(cxTreeGL, &QTreeView::doubleClicked, this, &TFrmFindGrid::openMatch);
    // Any change of the find text starts again from the first node.
    connect(ComBoxFind, &QComboBox::editTextChanged, this, [this] { m_find.restart(); });
    connect(m_pages, &QTabWidget::currentChanged, this, &TFrmFindGrid::pageChanged);
}

TFrmFindGrid::~TFrmFindGrid() = default;

void TFrmFindGrid::execMode(TFrmChild &window, FindGrid::Mode mode)
{
    TFrmFindGrid dialog(window, mode, &window);
    dialog.exec();
}

void TFrmFindGrid::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    pageChanged(m_pages->currentIndex());
    if (QScreen *screen = this->screen())
        move(screen->geometry().center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
}

void TFrmFindGrid::setOuterHeight(int height)
{
    const int frame = frameGeometry().height() - geometry().height();
    resize(width(), height - std::max(0, frame));
}

void TFrmFindGrid::pageChanged(int index)
{
    setOuterHeight(index == 1 ? FilterPageHeight : FindPageHeight);
    (index == 1 ? BtnGL : BtnFind)->setDefault(true);
    // Typing goes into the page's text at once; Enter presses its button.
    (index == 1 ? ComBoxGL : ComBoxFind)->setFocus();
}

void TFrmFindGrid::openNode(TreeNode *node)
{
    if (m_find.mode() == FindGrid::Mode::TemplateTree) {
        m_window.focusTemplateNode(node);
        m_window.showTemplateNode();
    } else {
        m_window.focusProjectNode(node);
        m_window.openProjectNode();
    }
}

void TFrmFindGrid::findNext()
{
    const QString text = ComBoxFind->currentText();
    remember(*ComBoxFind, text);
    TreeNode *node = nullptr;
    const FindGrid::Step step = m_find.findNext(text, &node);
    if (step != FindGrid::Step::Found) {
        prompter().information(FindGrid::message(step));
        return;
    }
    BtnFind->setText(FindGrid::FindNextCaption);
    openNode(node);
}

void TFrmFindGrid::listMatches()
{
    const QString text = ComBoxGL->currentText();
    remember(*ComBoxGL, text);
    for (const TreeNode *n : m_find.filter(text)) {
        QList<QStandardItem *> row {new QStandardItem(n->name), new QStandardItem(n->id)};
        for (QStandardItem *cell : row)
            cell->setEditable(false);
        m_results.appendRow(row);
    }
    m_footer->setText(footerText());
    m_footer->show();
}

QString TFrmFindGrid::footerText() const
{
    return FindGrid::footer(m_results.rowCount());
}

void TFrmFindGrid::openMatch()
{
    const QModelIndex current = cxTreeGL->currentIndex();
    if (!current.isValid())
        return;
    if (TreeNode *node = m_find.nodeById(current.siblingAtColumn(1).data().toString()))
        openNode(node);
}

} // namespace cf
