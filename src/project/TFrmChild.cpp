#include "project/TFrmChild.h"

#include "base/AppFolder.h"
#include "base/OpenWindows.h"
#include "base/Gbk.h"
#include "base/Prompter.h"
#include "base/Settings.h"
#include "document/BookmarkFilling.h"
#include "document/DocumentHost.h"
#include "document/LibreOfficeHost.h"
#include "project/ChildCommands.h"
#include "project/DocumentCycle.h"
#include "project/ProjectSession.h"
#include "project/TFrmFindGrid.h"
#include "project/TreeCommands.h"
#include "project/ToolTips.h"
#include "project/TreeEditing.h"
#include "project/WindowLayout.h"

#include <QCloseEvent>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QGuiApplication>
#include <QApplication>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QSvgRenderer>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace cf {

namespace {

DocumentHostFactory &factorySlot()
{
    static DocumentHostFactory factory;
    return factory;
}

std::function<void(TFrmChild &)> &infoDialogSlot()
{
    static std::function<void(TFrmChild &)> dialog;
    return dialog;
}

constexpr int RowHeight = 19;
constexpr int IndexPage = 0;
constexpr int WordPage = 1;

class RowHeightDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(RowHeight);
        return s;
    }
};

// The start page: one picture centred over the page, a second at the bottom right.
class StartPage : public QWidget
{
public:
    explicit StartPage(QWidget *parent)
        : QWidget(parent)
        , m_main(QStringLiteral(":/pictures/start-page.svg"))
        , m_corner(QStringLiteral(":/pictures/start-corner.svg"))
    {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        setPalette(p);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (m_main.isValid()) {
            QSizeF size = m_main.defaultSize();
            size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
            const QRectF target((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(),
                                size.height());
            m_main.render(&painter, target);
        }
        if (m_corner.isValid()) {
            const QSize size = m_corner.defaultSize();
            m_corner.render(&painter, QRectF(QPointF(width() - size.width(), height() - size.height()), size));
        }
    }

private:
    QSvgRenderer m_main;
    QSvgRenderer m_corner;
};

QStringList readStandards()
{
    return gbk::readLines(AppFolder::file(QStringLiteral("模板库/ZXBZ.GDB")));
}

// One item of a drop-down menu: its object name, its caption and what it does
// on the open document (none: bound by someone else).
struct MenuItem
{
    QString name;
    QString caption;
    std::function<void(DocumentHost &)> run;
};
using MenuGroups = QList<QList<MenuItem>>; // separators between the groups

std::function<void(DocumentHost &)> showDialog(int which)
{
    return [which](DocumentHost &host) { host.ShowDialog(which); };
}
std::function<void(DocumentHost &)> pictureBehindText(const QString &file)
{
    return [file](DocumentHost &host) {
        host.AddPictureBehindText(AppFolder::file(QStringLiteral("特殊字符/Images/") + file));
    };
}
std::function<void(DocumentHost &)> cellDiagonal(DocumentHost::Diagonal which, bool draw)
{
    return [which, draw](DocumentHost &host) { host.SetCellDiagonal(which, draw); };
}

const MenuGroups &pictureMenu()
{
    static const MenuGroups groups {{
        {commands::InsertPictureFile, QStringLiteral("来自文件(&F)"), showDialog(DocumentHost::DlgInsertPicture)},
        {commands::CaptureImage, QStringLiteral("捕捉图片(&B)"), {}},
    }};
    return groups;
}

const MenuGroups &symbolMenu()
{
    static const MenuGroups groups {
        {{commands::SymbolTriangle, QStringLiteral("三角"), pictureBehindText(QStringLiteral("三角.wmf"))},
         {commands::SymbolCircle, QStringLiteral("圆圈"), pictureBehindText(QStringLiteral("圆形.wmf"))},
         {commands::SymbolSquare, QStringLiteral("方框"), pictureBehindText(QStringLiteral("方框.wmf"))},
         {commands::SymbolDoubleLine, QStringLiteral("双线条"),
          [](DocumentHost &host) { host.SetDoubleStrikeThrough(true); }}},
        {{commands::DrawLeftDiagonal, QStringLiteral("画左斜线"), cellDiagonal(DocumentHost::DiagonalUp, true)},
         {commands::DrawRightDiagonal, QStringLiteral("画右斜线"), cellDiagonal(DocumentHost::DiagonalDown, true)}},
        {{commands::ClearLeftDiagonal, QStringLiteral("抹左斜线"), cellDiagonal(DocumentHost::DiagonalUp, false)},
         {commands::ClearRightDiagonal, QStringLiteral("抹右斜线"), cellDiagonal(DocumentHost::DiagonalDown, false)}},
    };
    return groups;
}

const MenuGroups &wordFunctionMenu()
{
    static const MenuGroups groups {
        {{commands::WordFind, QStringLiteral("查找(&F)"), showDialog(DocumentHost::DlgFind)}},
        {{commands::WordFont, QStringLiteral("字体(&F)"), showDialog(DocumentHost::DlgFont)},
         {commands::WordParagraph, QStringLiteral("段落(&P)"), showDialog(DocumentHost::DlgParagraph)}},
        {{commands::WordBorders, QStringLiteral("边框和底纹(&B)"), showDialog(DocumentHost::DlgBorders)},
         {commands::WordHeaderFooter, QStringLiteral("页眉页脚(&H)"), [](DocumentHost &host) {
             host.SeekFooter();
             // The caret is seen in the footer only while the document has the keyboard.
             host.ActivateDocument();
         }}},
        {{commands::WordEnclosedCharacters, QStringLiteral("带圈文字(&E)"), showDialog(DocumentHost::DlgEnclosedCharacters)},
         {commands::WordPageSetup, QStringLiteral("页面设置(&U)"), showDialog(DocumentHost::DlgPageSetup)}},
    };
    return groups;
}

// Items that insert their own text, named by menu and place: the text is the
// handler's, so a place that moves takes its text with it.
MenuGroups insertingMenu(const QString &menu, const QList<QStringList> &texts)
{
    MenuGroups groups;
    int n = 0;
    for (const QStringList &group : texts) {
        QList<MenuItem> items;
        for (const QString &text : group)
            items.append({QStringLiteral("%1_%2").arg(menu).arg(n++), text,
                          [text](DocumentHost &host) { host.InsertAfter(text); }});
        groups << items;
    }
    return groups;
}

// Keys typed into the document that belong to the window: F6 and Esc back to
// the tree, the menus' Alt+letter, and the shortcuts of the main menu the
// office would otherwise take (its find bar, its print, its new document).
QSet<int> documentForwardedKeys()
{
    QSet<int> keys {Qt::Key_F6, Qt::Key_Escape, Qt::Key_F1,
                    Qt::CTRL | Qt::Key_N, Qt::CTRL | Qt::Key_O, Qt::CTRL | Qt::Key_F,
                    Qt::CTRL | Qt::Key_P, Qt::CTRL | Qt::SHIFT | Qt::Key_P};
    for (int k = Qt::Key_A; k <= Qt::Key_Z; ++k)
        keys.insert(Qt::ALT | k);
    return keys;
}

bool isNavigationKey(int key)
{
    switch (key) {
    case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_Left: case Qt::Key_Right:
    case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_Home: case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

} // namespace

struct TFrmChild::Private : DocumentView
{
    explicit Private(TFrmChild &w) : window(w) {}

    TFrmChild &window;
    ProjectSession session;
    std::unique_ptr<DocumentHost> host;
    std::unique_ptr<DocumentCycle> cycle;
    // Keeps a repair from outside from replacing the file under the window.
    std::unique_ptr<instance::ProjectHold> hold;

    QTimer timerGc;
    QTimer timerMB;
    bool shown = false;
    bool closed = false;
    int programmaticExpand = 0; // expansions the window makes itself move no focus
    QPoint dragStart;                 // where the left button went down on the project tree
    QPersistentModelIndex dragIndex;  // and on which node

    QWidget *hostPanel = nullptr;
    QSplitter *leftSplitter = nullptr;
    QSplitter *mainSplitter = nullptr;
    QHash<QString, QAction *> actions;
    QList<QAction *> officeGroup;         // dxBarGroupOffice
    QHash<QAction *, std::function<void()>> handlers;
    // What the drop-down items do on the open document, bound once there is a host.
    QList<QPair<QString, std::function<void(DocumentHost &)>>> documentCommands;
    bool officeGroupEnabled = false;

    QAction *add(QWidget *owner, const QString &name, const QString &text)
    {
        auto *a = new QAction(text, owner);
        a->setObjectName(name);
        a->setEnabled(false);
        actions.insert(name, a);
        owner->addAction(a);
        return a;
    }

    void applyEnabled(QAction *a)
    {
        const bool built = handlers.contains(a);
        a->setEnabled(built && (!officeGroup.contains(a) || officeGroupEnabled));
    }

    // DocumentView
    void hideDocumentTab() override
    {
        window.m_tabDocuments->setCurrentIndex(IndexPage);
        window.m_tabDocuments->setTabVisible(WordPage, false);
    }
    void showDocumentTab(const QString &caption) override
    {
        window.m_tabDocuments->setTabText(WordPage, caption);
        window.m_tabDocuments->setTabVisible(WordPage, true);
        window.m_tabDocuments->setCurrentIndex(WordPage);
    }
    void setOfficeGroupEnabled(bool enabled) override
    {
        officeGroupEnabled = enabled;
        for (QAction *a : officeGroup)
            applyEnabled(a);
        // The drop-down buttons follow the group so their items can be seen.
        for (QAction *a : officeGroup)
            if (a->menu())
                a->setEnabled(enabled);
    }
    void setNewTableVisible(bool visible) override
    {
        actions.value(QStringLiteral("dxBarMBAddGrid"))->setVisible(visible);
    }
    void setSelectionText(const QString &text) override { emit window.selectionChanged(text); }
};

TFrmChild::TFrmChild(const QString &projectPath, QWidget *parent)
    : QWidget(parent)
    , d(std::make_unique<Private>(*this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    d->session.projectPath = projectPath;
    setWindowTitle(projectPath);

    buildLayout();
    buildToolBar();
    buildMenus();

    if (const DocumentHostFactory &factory = factorySlot())
        d->host = factory(d->hostPanel);
    d->cycle = std::make_unique<DocumentCycle>(d->session, d->host.get(), *d);
    if (d->host) {
        // A record shown from a tree leaves the keyboard there until the user
        // moves into the page; our own keys come back from the page.
        d->host->setOpenTakesKeyboard(false);
        d->host->setForwardedKeys(documentForwardedKeys());
        connect(d->host.get(), &DocumentHost::keyForwarded, this, &TFrmChild::documentKeyPressed);
        connect(d->host.get(), &DocumentHost::saveRequested, this, [this] { d->cycle->saveRequested(); });
        // Ctrl+F4 typed into the document closes this window, as it does elsewhere in it.
        connect(d->host.get(), &DocumentHost::closeRequested, this, [this] { closeWindow(); });
        connect(d->host.get(), &DocumentHost::officeRestarted, this,
                [](const QString &message) {
                    if (!message.isEmpty())
                        prompter().information(message);
                });
    }
    wireBuiltCommands();

    d->timerGc.setSingleShot(true);
    d->timerGc.setInterval(1);
    connect(&d->timerGc, &QTimer::timeout, this, &TFrmChild::TimerGcTimer);
    d->timerMB.setSingleShot(true);
    d->timerMB.setInterval(1);
    connect(&d->timerMB, &QTimer::timeout, this, &TFrmChild::TimerMBTimer);
}

TFrmChild::~TFrmChild()
{
    // The views are destroyed after the session that owns their models.
    m_treeGC->setModel(nullptr);
    m_treeMB->setModel(nullptr);
}

void TFrmChild::setHostFactory(DocumentHostFactory factory) { factorySlot() = std::move(factory); }
DocumentHostFactory TFrmChild::hostFactory() { return factorySlot(); }
void TFrmChild::setProjectInfoDialog(std::function<void(TFrmChild &)> dialog) { infoDialogSlot() = std::move(dialog); }

QTreeView *TFrmChild::makeTree(bool projectTree)
{
    auto *tree = new QTreeView;
    tree->setObjectName(projectTree ? QStringLiteral("cxTreeGC") : QStringLiteral("cxTreeMB"));
    tree->setModel(projectTree ? &d->session.projectModel() : &d->session.templateModel());
    tree->setHeaderHidden(true);
    tree->setSortingEnabled(false);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setUniformRowHeights(true);
    tree->setItemDelegate(new RowHeightDelegate(tree));
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // A window of its own takes the X keyboard focus while the tree has ours:
    // the top-level's would send the keys to the document whenever the
    // pointer rests over it.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        tree->setAttribute(Qt::WA_NativeWindow);
        tree->setAttribute(Qt::WA_DontCreateNativeAncestors);
    }
    // The selected row keeps its colour when the tree loses the focus.
    QPalette p = tree->palette();
    if (projectTree) {
        p.setColor(QPalette::Inactive, QPalette::Highlight, QColor(49, 106, 197));
        p.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::white);
    } else {
        p.setColor(QPalette::Inactive, QPalette::Highlight, QColor(166, 202, 240));
        p.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
    }
    tree->setPalette(p);
    tree->viewport()->installEventFilter(this);
    tree->installEventFilter(this);

    connect(tree, &QTreeView::clicked, this, [this, projectTree] {
        projectTree ? cxTreeGCClick() : cxTreeMBClick();
    });
    connect(tree, &QTreeView::doubleClicked, this, [this] { enterDocument(); });
    if (projectTree)
        tree->viewport()->setAcceptDrops(true);
    connect(tree, &QTreeView::expanded, this, [this, tree](const QModelIndex &i) { treeExpanded(tree, i, true); });
    connect(tree, &QTreeView::collapsed, this, [this, tree](const QModelIndex &i) { treeExpanded(tree, i, false); });
    connect(tree, &QWidget::customContextMenuRequested, this, [this, tree, projectTree](const QPoint &pos) {
        (projectTree ? m_menuGC : m_menuMB)->popup(tree->viewport()->mapToGlobal(pos));
    });
    return tree;
}

void TFrmChild::buildLayout()
{
    m_treeGC = makeTree(true);
    m_treeMB = makeTree(false);

    auto *header = new QLabel(QStringLiteral("工程目录"));
    header->setFixedHeight(RowHeight);
    header->setIndent(4);
    auto *top = new QWidget;
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(0);
    topLayout->addWidget(header);
    topLayout->addWidget(m_treeGC);

    auto *templatePages = new QTabWidget;
    templatePages->addTab(m_treeMB, QStringLiteral("系统模板"));

    auto *left = new QSplitter(Qt::Vertical);
    left->setObjectName(QStringLiteral("leftPane"));
    left->setHandleWidth(8);
    left->setChildrenCollapsible(false);
    left->addWidget(top);
    left->addWidget(templatePages);
    left->setStretchFactor(0, 1);
    left->setStretchFactor(1, 0);
    d->leftSplitter = left;

    m_tabDocuments = new QTabWidget;
    m_tabDocuments->setObjectName(QStringLiteral("cxTabDocuments"));
    auto *indexPage = new StartPage(m_tabDocuments);
    indexPage->setObjectName(QStringLiteral("cxSheet_Index"));
    m_tabDocuments->addTab(indexPage, QStringLiteral(" 首页   "));

    auto *wordPage = new QWidget;
    wordPage->setObjectName(QStringLiteral("cxSheet_Word"));
    auto *wordLayout = new QVBoxLayout(wordPage);
    wordLayout->setContentsMargins(0, 0, 0, 0);
    wordLayout->setSpacing(0);
    m_toolBar = new QToolBar(QStringLiteral("表格工具栏"));
    m_toolBar->setObjectName(QStringLiteral("dxBarDocument"));
    m_toolBar->setFixedHeight(26);
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    wordLayout->addWidget(m_toolBar);
    d->hostPanel = new QWidget;
    d->hostPanel->setObjectName(QStringLiteral("hostPanel"));
    auto *panelLayout = new QVBoxLayout(d->hostPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    wordLayout->addWidget(d->hostPanel, 1);
    m_tabDocuments->addTab(wordPage, QStringLiteral("文档   "));

    auto *main = new QSplitter(Qt::Horizontal);
    main->setObjectName(QStringLiteral("mainSplitter"));
    main->setHandleWidth(8);
    main->setChildrenCollapsible(false);
    main->addWidget(left);
    main->addWidget(m_tabDocuments);
    main->setStretchFactor(0, 0);
    main->setStretchFactor(1, 1);
    d->mainSplitter = main;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(main);
}

void TFrmChild::buildToolBar()
{
    QToolBar *bar = m_toolBar;
    auto button = [&](const QString &name, const QString &text) {
        QAction *a = d->add(bar, name, text);
        d->officeGroup << a;
        return a;
    };
    auto dropDown = [&](const QString &name, const QString &text, const MenuGroups &groups) {
        auto *menu = new QMenu(text, this);
        menu->setObjectName(name + QStringLiteral("Menu"));
        bool first = true;
        for (const QList<MenuItem> &group : groups) {
            if (!first)
                menu->addSeparator();
            first = false;
            for (const MenuItem &item : group) {
                // The caption is also the text some items insert: keep it whole.
                QString caption = item.caption;
                if (!caption.contains(QLatin1String("(&")))
                    caption.replace(QLatin1Char('&'), QLatin1String("&&"));
                QAction *a = d->add(menu, item.name, caption);
                a->setData(item.caption);
                menu->addAction(a);
                d->officeGroup << a;
                if (item.run)
                    d->documentCommands.append({item.name, item.run});
            }
        }
        QAction *a = menu->menuAction();
        a->setObjectName(name);
        a->setEnabled(false);
        d->actions.insert(name, a);
        d->officeGroup << a;
        bar->addAction(a);
        if (auto *b = qobject_cast<QToolButton *>(bar->widgetForAction(a)))
            b->setPopupMode(QToolButton::InstantPopup);
        return menu;
    };

    // The way back from the print preview, shown only while it is.
    QAction *closePreview = d->add(bar, QStringLiteral("dxBarClosePreview"), QStringLiteral("关闭预览"));
    closePreview->setVisible(false);
    closePreview->setShortcut(QKeySequence(Qt::Key_Escape));
    closePreview->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    bar->parentWidget()->addAction(closePreview);
    bar->addAction(closePreview);

    QAction *addGrid = d->add(bar, QStringLiteral("dxBarMBAddGrid"), QStringLiteral("新建此表格"));
    addGrid->setVisible(false);
    bar->addAction(addGrid);
    bar->addAction(button(QStringLiteral("dxBarRefGcInfo"), QStringLiteral("刷新工程信息")));
    bar->addAction(button(QStringLiteral("dxBarWriteDate"), QStringLiteral("填写日期")));
    bar->addSeparator();
    QAction *random = button(QStringLiteral("dxBarRandom"), QStringLiteral("生成随机数"));
    random->setVisible(false);
    bar->addAction(random);
    bar->addAction(button(QStringLiteral("dxBarPingDing"), QStringLiteral("评定")));
    bar->addSeparator();
    bar->addAction(button(QStringLiteral("dxBarPingYu"), QStringLiteral("评语库")));
    bar->addAction(button(QStringLiteral("ActSign"), QStringLiteral("符号")));
    dropDown(QStringLiteral("dxBarInsImage"), QStringLiteral("插入图片"), pictureMenu());
    dropDown(QStringLiteral("dxBarSymbols"), QStringLiteral("常用符号"), symbolMenu());
    dropDown(QStringLiteral("dxBarTexts"), QStringLiteral("文字"),
             insertingMenu(QStringLiteral("dxBarTexts"),
                           {{QStringLiteral("√"), QStringLiteral("×"), QStringLiteral("／")},
                            {QStringLiteral("合格"), QStringLiteral("不合格")},
                            {QStringLiteral("符合要求"), QStringLiteral("抽样检测合格")},
                            {QStringLiteral("完整"), QStringLiteral("不完整")}}));
    dropDown(QStringLiteral("dxBarMRUListStand"), QStringLiteral("执行标准"),
             insertingMenu(QStringLiteral("dxBarMRUListStand"), {readStandards()}));
    dropDown(QStringLiteral("dxBarWordFunctions"), QStringLiteral("Word功能"), wordFunctionMenu());
    tooltips::apply(*bar);
}

void TFrmChild::buildMenus()
{
    // An item not built yet says so, as the main menu's do; its handler
    // replaces that answer once it is built.
    auto notYet = [this](QAction *a) {
        a->setEnabled(true);
        connect(a, &QAction::triggered, this, [] { prompter().information(NotYetMessage); });
        return a;
    };
    m_menuGC = new QMenu(this);
    m_menuGC->setObjectName(QStringLiteral("dxBarPopupMenuIndex"));
    auto gc = [&](const QString &name, const QString &text) { m_menuGC->addAction(notYet(d->add(m_menuGC, name, text))); };
    gc(QStringLiteral("dxBarQuickAdd"), QStringLiteral("快速增加(&Q)"));
    gc(QStringLiteral("dxBarCloneGrid"), QStringLiteral("克隆表格(&C)"));
    gc(QStringLiteral("dxBarFindUserDoc"), QStringLiteral("查找(&F)"));
    m_menuGC->addSeparator();
    gc(QStringLiteral("dxBarAddNodeDir"), QStringLiteral("新增同级目录(&T)"));
    gc(QStringLiteral("dxBarAddChildDir"), QStringLiteral("新增下级目录(&X)"));
    gc(QStringLiteral("dxBarReName"), QStringLiteral("重命名(&R)"));
    gc(QStringLiteral("dxBarDeleteNode"), QStringLiteral("删除(&D)"));
    m_menuGC->addSeparator();
    gc(QStringLiteral("dxBarBuildBYB"), QStringLiteral("生成报验表(&B)"));
    gc(QStringLiteral("dxBarFBFxSum"), QStringLiteral("一次性统计(&S)"));
    m_menuGC->addSeparator();
    gc(QStringLiteral("dxBarImportWord"), QStringLiteral("导入WORD文档(&I)"));
    m_menuGC->addSeparator();
    gc(QStringLiteral("dxBarMoveUp"), QStringLiteral("上移(&U)"));
    gc(QStringLiteral("dxBarMoveDown"), QStringLiteral("下移(&D)"));
    d->actions.value(QStringLiteral("dxBarMoveUp"))->setVisible(false);
    d->actions.value(QStringLiteral("dxBarMoveDown"))->setVisible(false);
    m_menuGC->addSeparator();
    gc(QStringLiteral("dxBarNodeExpand"), QStringLiteral("全部展开(&F)"));
    gc(QStringLiteral("dxBarNodeCollapse"), QStringLiteral("全部收缩(&S)"));
    m_menuGC->addSeparator();
    gc(QStringLiteral("dxBarGcInfo"), QStringLiteral("工程信息(&I)"));

    // Keys of the tree's items work while the tree has the keyboard.
    auto treeKey = [this](QTreeView *tree, const QString &name, const QKeySequence &key) {
        QAction *a = d->actions.value(name);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetShortcut);
        tree->addAction(a);
    };
    treeKey(m_treeGC, QStringLiteral("dxBarReName"), QKeySequence(Qt::Key_F2));
    treeKey(m_treeGC, QStringLiteral("dxBarDeleteNode"), QKeySequence(QKeySequence::Delete));
    // Shown only: the main menu's 查找 (Ctrl+F) finds in the tree with the keyboard.
    d->actions.value(QStringLiteral("dxBarFindUserDoc"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    d->actions.value(QStringLiteral("dxBarFindUserDoc"))->setShortcutContext(Qt::WidgetShortcut);

    m_menuMB = new QMenu(this);
    m_menuMB->setObjectName(QStringLiteral("dxBarPopupMenuMB"));
    auto mb = [&](const QString &name, const QString &text) { m_menuMB->addAction(notYet(d->add(m_menuMB, name, text))); };
    mb(QStringLiteral("dxBarMBAddNew"), QStringLiteral("新建此表格(&N)"));
    m_menuMB->addSeparator();
    mb(QStringLiteral("dxBarOpenOtherMB"), QStringLiteral("打开其他模板(&O)"));
    mb(QStringLiteral("dxBarFindMB"), QStringLiteral("查询表格(&F)"));
    d->actions.value(QStringLiteral("dxBarFindMB"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    d->actions.value(QStringLiteral("dxBarFindMB"))->setShortcutContext(Qt::WidgetShortcut);
    m_menuMB->addSeparator();
    mb(QStringLiteral("dxBarMBExpand"), QStringLiteral("全部展开(&E)"));
    mb(QStringLiteral("dxBarMBCollapse"), QStringLiteral("全部收缩(&C)"));
}

QAction *TFrmChild::action(const QString &name) const
{
    return d->actions.value(name, nullptr);
}

void TFrmChild::setActionHandler(const QString &name, std::function<void()> handler)
{
    QAction *a = action(name);
    if (!a)
        return;
    disconnect(a, &QAction::triggered, this, nullptr);
    if (handler && d->officeGroup.contains(a))
        handler = [this, f = std::move(handler)] {
            // The document commands work on the page: a print preview gives way first.
            if (d->host && d->host->InPrintPreview())
                d->host->ClosePrintPreview();
            f();
        };
    d->handlers.insert(a, std::move(handler));
    connect(a, &QAction::triggered, this, [this, a] { d->handlers.value(a)(); });
    d->applyEnabled(a);
}

bool TFrmChild::runCommand(const QString &name)
{
    const auto handler = d->handlers.value(action(name));
    if (!handler)
        return false;
    handler();
    return true;
}

void TFrmChild::wireBuiltCommands()
{
    setActionHandler(QStringLiteral("dxBarNodeExpand"), [this] { expandAll(m_treeGC); });
    setActionHandler(QStringLiteral("dxBarNodeCollapse"), [this] { collapseAll(m_treeGC); });
    setActionHandler(QStringLiteral("dxBarMBExpand"), [this] { expandAll(m_treeMB); });
    setActionHandler(QStringLiteral("dxBarMBCollapse"), [this] { collapseAll(m_treeMB); });
    setActionHandler(QStringLiteral("dxBarFindUserDoc"),
                     [this] { TFrmFindGrid::execMode(*this, FindGrid::Mode::ProjectTree); });
    setActionHandler(QStringLiteral("dxBarFindMB"), [this] { TFrmFindGrid::execMode(*this, FindGrid::Mode::TemplateTree); });

    setActionHandler(QStringLiteral("dxBarAddChildDir"), [this] {
        TreeNode *focused = focusedProjectNode();
        if (!focused)
            return;
        TreeEditing editing(d->session);
        if (!editing.canAddChildFolder(focused))
            return;
        QString text;
        if (!prompter().inputText(QStringLiteral("新增下级文件夹"), QStringLiteral("请输入新增的下级文件夹名称"), text))
            return;
        TreeNode *folder = editing.addChildFolder(focused, text);
        if (!folder)
            return;
        ++d->programmaticExpand;
        TreeModel &model = d->session.projectModel();
        m_treeGC->expandRecursively(model.indexOf(focused));
        std::vector<TreeNode *> below {focused};
        while (!below.empty()) {
            TreeNode *n = below.back();
            below.pop_back();
            if (!n->children.empty())
                model.setExpanded(model.indexOf(n), true);
            below.insert(below.end(), n->children.begin(), n->children.end());
        }
        --d->programmaticExpand;
        focusProjectNode(folder);
    });

    setActionHandler(QStringLiteral("dxBarImportWord"), [this] {
        TreeNode *focused = focusedProjectNode();
        if (!focused)
            return;
        // The program stores .docx and .odt documents too.
        const QString path = prompter().openFileName(QStringLiteral("导入Word文档"),
                                                     QStringLiteral("Word 文档 (*.doc *.docx *.odt)"), QString());
        if (path.isEmpty())
            return;
        importWordInto(focused, path);
    });

    installTreeCommands(*this);

    if (d->host) {
        DocumentHost *host = d->host.get();
        for (const auto &[name, run] : std::as_const(d->documentCommands))
            setActionHandler(name, [host, run] { run(*host); });

        setActionHandler(QStringLiteral("dxBarClosePreview"), [host] { host->ClosePrintPreview(); });
        connect(host, &DocumentHost::printPreviewChanged, this,
                [this](bool on) { d->actions.value(QStringLiteral("dxBarClosePreview"))->setVisible(on); });
        setActionHandler(QStringLiteral("dxBarRefGcInfo"), [this] { refreshInfo(); });
        setActionHandler(QStringLiteral("dxBarWriteDate"), [this] { dxBarWriteDateClick(*d->host); });
        setActionHandler(QStringLiteral("dxBarPingDing"), [this] { dxBarPingDingClick(*d->host); });
    }
    if (infoDialogSlot())
        setActionHandler(QStringLiteral("dxBarGcInfo"), [this] {
            if (auto dialog = infoDialogSlot())
                dialog(*this);
        });
}

bool TFrmChild::importWordInto(TreeNode *focused, const QString &path)
{
    // A refused target leaves the open document as it was.
    TreeEditing editing(d->session);
    TreeNode *parent = editing.importParent(focused);
    if (!parent)
        return false;
    // A file that is plainly no document leaves the open one as it was.
    editing.checkImportFile(path, nullptr);
    // Whatever edits the open document has go back before it is closed.
    d->cycle->StoreAndCloseDocument(-1);
    // The office the window's host drives checks that the file is a text document.
    auto *office = dynamic_cast<LibreOfficeHost *>(d->host.get());
    TreeNode *document = editing.ImportWordFile(parent, path, office ? office->office() : nullptr);
    focusProjectNode(document);
    cxTreeGCClick();
    return true;
}

void TFrmChild::setNewProject(const QString &templateFileName)
{
    d->session.templateFileName = templateFileName;
    d->session.isNewProject = true;
}

QString TFrmChild::caption() const { return d->session.projectPath; }
ProjectSession &TFrmChild::session() { return d->session; }
DocumentHost *TFrmChild::host() const { return d->host.get(); }
DocumentCycle &TFrmChild::cycle() { return *d->cycle; }

bool TFrmChild::isDocumentPageActive() const
{
    return m_tabDocuments->isTabVisible(WordPage) && m_tabDocuments->currentIndex() == WordPage;
}

bool TFrmChild::projectTreeHasFocus() const { return m_treeGC->hasFocus(); }
bool TFrmChild::templateTreeHasFocus() const { return m_treeMB->hasFocus(); }

void TFrmChild::refreshInfo()
{
    if (!d->host || !isDocumentPageActive() || !d->host->HasDocument())
        return;
    dxBarRefGcInfoClick(*d->host, d->session.infoBookmarks, AppSettings::current().AutoDate);
}

TreeNode *TFrmChild::focusedProjectNode() const
{
    return d->session.projectModel().node(m_treeGC->currentIndex());
}

TreeNode *TFrmChild::focusedTemplateNode() const
{
    return d->session.templateModel().node(m_treeMB->currentIndex());
}

void TFrmChild::focusProjectNode(TreeNode *node)
{
    const QModelIndex index = d->session.projectModel().indexOf(node);
    // Scrolling to the node opens its shut parents; that must not move the focus to them.
    ++d->programmaticExpand;
    m_treeGC->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_treeGC->scrollTo(index);
    --d->programmaticExpand;
}

void TFrmChild::focusTemplateNode(TreeNode *node)
{
    const QModelIndex index = d->session.templateModel().indexOf(node);
    // Scrolling to the node opens its shut parents; that must not move the focus to them.
    ++d->programmaticExpand;
    m_treeMB->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_treeMB->scrollTo(index);
    --d->programmaticExpand;
}

void TFrmChild::expandProjectNode(TreeNode *node)
{
    if (!node)
        return;
    TreeModel &model = d->session.projectModel();
    const QModelIndex index = model.indexOf(node);
    ++d->programmaticExpand;
    m_treeGC->expand(index);
    model.setExpanded(index, true);
    --d->programmaticExpand;
}

DocumentView &TFrmChild::documentView() { return *d; }

void TFrmChild::cxTreeGCClick()
{
    try {
        d->cycle->cxTreeGCClick(focusedProjectNode());
    } catch (...) {
        // A refused store keeps the old document open: the tree shows that one again.
        if (d->session.currentDocId != -1)
            if (TreeNode *shown = d->session.projectModel().tree().find(QString::number(d->session.currentDocId)))
                focusProjectNode(shown);
        throw;
    }
}
void TFrmChild::cxTreeMBClick() { d->cycle->cxTreeMBClick(focusedTemplateNode()); }

void TFrmChild::treeExpanded(QTreeView *tree, const QModelIndex &index, bool expanded)
{
    auto *model = static_cast<TreeModel *>(tree->model());
    model->setExpanded(index, expanded);
    if (expanded && !d->programmaticExpand && tree->currentIndex() != index)
        tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

namespace {
void setAllExpanded(TreeModel &model, bool expanded)
{
    for (TreeNode *n : model.tree().nodeOrder())
        if (!n->children.empty())
            model.setExpanded(model.indexOf(n), expanded);
}
} // namespace

void TFrmChild::expandAll(QTreeView *tree)
{
    ++d->programmaticExpand;
    tree->expandAll();
    setAllExpanded(*static_cast<TreeModel *>(tree->model()), true);
    --d->programmaticExpand;
}

void TFrmChild::collapseAll(QTreeView *tree)
{
    tree->collapseAll();
    setAllExpanded(*static_cast<TreeModel *>(tree->model()), false);
}

void TFrmChild::enterDocument()
{
    if (d->host && d->host->HasDocument() && isDocumentPageActive())
        d->host->ActivateDocument();
}

void TFrmChild::leaveDocument()
{
    // Back to the tree the shown document came from.
    QTreeView *tree = d->session.currentDocId == -1 && focusedTemplateNode() ? m_treeMB : m_treeGC;
    tree->setFocus(Qt::OtherFocusReason);
}

void TFrmChild::documentKeyPressed(int key)
{
    if (key == Qt::Key_F6 || key == Qt::Key_Escape) {
        leaveDocument();
        return;
    }
    if (key == (Qt::CTRL | Qt::Key_F)) {
        runCommand(commands::WordFind);
        return;
    }
    QWidget *top = window();
    const QKeySequence sequence(key);
    if ((key & Qt::KeyboardModifierMask) == Qt::AltModifier) {
        if (auto *bar = top->findChild<QMenuBar *>()) {
            for (QAction *a : bar->actions())
                if (a->isVisible() && a->isEnabled() && QKeySequence::mnemonic(a->text()) == sequence) {
                    bar->setActiveAction(a);
                    return;
                }
        }
        return;
    }
    // The main window's own item for the key, as if typed outside the document.
    for (QAction *a : top->findChildren<QAction *>())
        if (a->isEnabled() && a->shortcuts().contains(sequence)
            && (a->shortcutContext() == Qt::WindowShortcut || a->shortcutContext() == Qt::ApplicationShortcut)) {
            a->trigger();
            return;
        }
}

bool TFrmChild::treeKeyPressed(QTreeView *tree, QKeyEvent *event)
{
    const bool gc = tree == m_treeGC;
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
        if (!tree->currentIndex().isValid())
            return false;
        gc ? cxTreeGCClick() : cxTreeMBClick();
        enterDocument();
        return true;
    }
    if (key == Qt::Key_F6 && modifiers == Qt::NoModifier) {
        enterDocument();
        return true;
    }
    if ((key == Qt::Key_Menu && modifiers == Qt::NoModifier) || (key == Qt::Key_F10 && modifiers == Qt::ShiftModifier)) {
        const QRect row = tree->visualRect(tree->currentIndex());
        const QPoint at = row.isValid() ? row.bottomLeft() + QPoint(row.height(), 0) : QPoint(0, 0);
        (gc ? m_menuGC : m_menuMB)->popup(tree->viewport()->mapToGlobal(at));
        return true;
    }
    if (isNavigationKey(key)) {
        // Each step shows its node, as a click on it does, once the view has moved.
        const QPersistentModelIndex before = tree->currentIndex();
        QMetaObject::invokeMethod(
            this, [this, tree, before, gc] {
                if (tree->currentIndex() != before && tree->hasFocus())
                    gc ? cxTreeGCClick() : cxTreeMBClick();
            },
            Qt::QueuedConnection);
    }
    return false;
}

QString TFrmChild::nodeMimeType() { return QStringLiteral("application/x-chengfeng-node"); }

bool TFrmChild::dropOnProjectTree(const QMimeData &data, const QPoint &pos)
{
    TreeModel &model = d->session.projectModel();
    TreeNode *target = model.node(m_treeGC->indexAt(pos));
    if (!target)
        return false;
    if (data.hasFormat(nodeMimeType())) {
        TreeNode *node = model.tree().find(QString::fromUtf8(data.data(nodeMimeType())));
        TreeEditing editing(d->session);
        if (!node || !editing.moveNode(node, target))
            return false;
        expandProjectNode(target);
        focusProjectNode(node);
        cxTreeGCClick();
        return true;
    }
    bool any = false;
    for (const QUrl &url : data.urls()) {
        if (!url.isLocalFile())
            continue;
        // One file at a time, as the menu imports it; a refused one stops the rest.
        if (!importWordInto(target, url.toLocalFile()))
            break;
        any = true;
    }
    return any;
}

bool TFrmChild::projectTreeDragEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            d->dragStart = mouse->position().toPoint();
            d->dragIndex = m_treeGC->indexAt(d->dragStart);
        }
        return false;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!(mouse->buttons() & Qt::LeftButton) || !d->dragIndex.isValid()
            || (mouse->position().toPoint() - d->dragStart).manhattanLength() < QApplication::startDragDistance())
            return false;
        TreeNode *node = d->session.projectModel().node(d->dragIndex);
        d->dragIndex = QPersistentModelIndex();
        if (!node || node->isRoot())
            return false;
        auto *drag = new QDrag(m_treeGC);
        auto *data = new QMimeData;
        data->setData(nodeMimeType(), node->id.toUtf8());
        drag->setMimeData(data);
        drag->exec(Qt::MoveAction);
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        const QMimeData *data = drag->mimeData();
        const bool ours = data->hasFormat(nodeMimeType()) && drag->source() == m_treeGC;
        // Project files go on to the main window, which opens them.
        const QList<QUrl> urls = data->urls();
        const bool files = !data->hasFormat(nodeMimeType()) && std::any_of(urls.begin(), urls.end(), [](const QUrl &u) {
            return u.isLocalFile() && !u.toLocalFile().endsWith(QLatin1String(".GZL"), Qt::CaseInsensitive);
        });
        const bool onNode = m_treeGC->indexAt(drag->position().toPoint()).isValid();
        if ((ours || files) && (onNode || event->type() == QEvent::DragEnter))
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QMimeData *data = drop->mimeData();
        const QList<QUrl> urls = data->urls();
        const bool files = std::any_of(urls.begin(), urls.end(), [](const QUrl &u) {
            return u.isLocalFile() && !u.toLocalFile().endsWith(QLatin1String(".GZL"), Qt::CaseInsensitive);
        });
        if (data->hasFormat(nodeMimeType()) ? drop->source() != m_treeGC : !files) {
            drop->ignore();
            return true;
        }
        // Taken before the work: a message box inside the drop would hold the drag's source.
        drop->acceptProposedAction();
        auto copy = std::make_shared<QMimeData>();
        for (const QString &format : data->formats())
            copy->setData(format, data->data(format));
        const QPoint at = drop->position().toPoint();
        QMetaObject::invokeMethod(this, [this, copy, at] { dropOnProjectTree(*copy, at); }, Qt::QueuedConnection);
        return true;
    }
    default:
        return false;
    }
}

bool TFrmChild::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched && (watched == m_treeGC || watched == m_treeMB))
        return treeKeyPressed(static_cast<QTreeView *>(watched), static_cast<QKeyEvent *>(event));
    if (m_treeGC && watched == m_treeGC->viewport() && projectTreeDragEvent(event))
        return true;
    if (event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const bool gc = watched == m_treeGC->viewport();
        const bool mb = watched == m_treeMB->viewport();
        if (mouse->button() == Qt::RightButton && (gc || mb)) {
            QTreeView *tree = gc ? m_treeGC : m_treeMB;
            const QModelIndex index = tree->indexAt(mouse->position().toPoint());
            if (index.isValid()) {
                tree->setFocus(Qt::MouseFocusReason);
                tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
                gc ? cxTreeGCClick() : cxTreeMBClick();
            }
            return true;
        }
    }
    // The release of that press must not count as a click of the view as well.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton
        && (watched == m_treeGC->viewport() || watched == m_treeMB->viewport()))
        return true;
    return QWidget::eventFilter(watched, event);
}

void TFrmChild::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (d->shown)
        return;
    d->shown = true;
    // The left pane keeps its width and the template page its height; the
    // document area takes the rest.
    d->mainSplitter->setSizes({249, qMax(1, width() - 249 - d->mainSplitter->handleWidth())});
    d->leftSplitter->setSizes({qMax(1, height() - 349 - d->leftSplitter->handleWidth()), 349});
    windowlayout::restoreSplitters(*this);
    d->hideDocumentTab();
    d->timerGc.start();
}

void TFrmChild::TimerGcTimer()
{
    d->timerGc.stop();
    switch (d->session.openProject()) {
    case ProjectSession::OpenResult::ConnectFailed:
    case ProjectSession::OpenResult::ReadOnly:
        // The user is told why (for a read-only file: nothing typed into its
        // documents could be stored), and no window is left on a file that is not open.
        prompter().information(d->session.openError);
        emit openRefused();
        closeWindow();
        return;
    case ProjectSession::OpenResult::LibraryMissing:
        prompter().information(d->session.missingLibraryMessage());
        closeWindow();
        return;
    case ProjectSession::OpenResult::Opened:
        break;
    }
    d->hold = std::make_unique<instance::ProjectHold>(d->session.openPath.isEmpty() ? d->session.projectPath
                                                                                    : d->session.openPath);
    auto finish = [this] {
        m_treeGC->setFocus(Qt::OtherFocusReason);
        if (TreeNode *root = d->session.projectModel().tree().first()) {
            ++d->programmaticExpand;
            m_treeGC->expand(d->session.projectModel().indexOf(root));
            --d->programmaticExpand;
        }
        windowlayout::restoreProjectTree(*this);
    };
    try {
        d->session.loadProjectTree();
    } catch (...) {
        finish();
        throw;
    }
    finish();
    d->timerMB.start();
    emit treeLoaded();
}

void TFrmChild::TimerMBTimer()
{
    d->timerMB.stop();
    if (!d->session.openLibrary())
        return;
    // The progress window disables this one while it loads, which takes the
    // focus away from the project tree; give it back.
    const QPointer<QWidget> focused = focusWidget();
    d->session.loadTemplateTree();
    if (focused)
        focused->setFocus(Qt::OtherFocusReason);
    if (d->session.isNewProject) {
        if (auto dialog = infoDialogSlot())
            dialog(*this);
    } else if (TreeNode *record = windowlayout::lastRecord(*this)) {
        // The record shown when the project was last closed comes back.
        focusProjectNode(record);
        cxTreeGCClick();
    }
}

void TFrmChild::closeProject()
{
    windowlayout::save(*this);
    d->cycle->closeStep();
    d->hold.reset();
    d->closed = true;
    emit projectClosed();
}

void TFrmChild::closeWindow()
{
    d->timerMB.stop();
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}

void TFrmChild::closeEvent(QCloseEvent *event)
{
    // Refused unless the close step gets through: a store that fails leaves
    // the window and its document as they are.
    event->ignore();
    if (!d->closed)
        closeProject();
    QWidget::closeEvent(event);
}

} // namespace cf
