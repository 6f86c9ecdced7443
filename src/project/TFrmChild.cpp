#include "project/TFrmChild.h"
#include "project/TFrmChildPrivate.h"

#include "base/AppFolder.h"
#include "base/OpenWindows.h"
#include "base/Gbk.h"
#include "base/Prompter.h"
#include "base/Settings.h"
#include "data/ProjectCheck.h"
#include "document/BookmarkFilling.h"
#include "document/DocumentHost.h"
#include "project/ChildCommands.h"
#include "project/DocumentCycle.h"
#include "project/ProjectSession.h"
#include "project/ShownReport.h"
#include "project/ToolTips.h"
#include "project/WindowLayout.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QSvgRenderer>
#include <QTabWidget>
#include <QThread>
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

constexpr int RowHeight = 19;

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

// One item of a drop-down menu: its object name and its caption. What it does
// is bound with the window's other items (ProjectWindowCommands).
struct MenuItem
{
    QString name;
    QString caption;
};
using MenuGroups = QList<QList<MenuItem>>; // separators between the groups

const MenuGroups &pictureMenu()
{
    static const MenuGroups groups {{
        {commands::InsertPictureFile, QStringLiteral("来自文件(&F)")},
        {commands::CaptureImage, QStringLiteral("捕捉图片(&B)")},
    }};
    return groups;
}

const MenuGroups &symbolMenu()
{
    static const MenuGroups groups {
        {{commands::SymbolTriangle, QStringLiteral("三角")},
         {commands::SymbolCircle, QStringLiteral("圆圈")},
         {commands::SymbolSquare, QStringLiteral("方框")},
         {commands::SymbolDoubleLine, QStringLiteral("双线条")}},
        {{commands::DrawLeftDiagonal, QStringLiteral("画左斜线")},
         {commands::DrawRightDiagonal, QStringLiteral("画右斜线")}},
        {{commands::ClearLeftDiagonal, QStringLiteral("抹左斜线")},
         {commands::ClearRightDiagonal, QStringLiteral("抹右斜线")}},
    };
    return groups;
}

const MenuGroups &wordFunctionMenu()
{
    static const MenuGroups groups {
        {{commands::WordFind, QStringLiteral("查找(&F)")}},
        {{commands::WordFont, QStringLiteral("字体(&F)")},
         {commands::WordParagraph, QStringLiteral("段落(&P)")}},
        {{commands::WordBorders, QStringLiteral("边框和底纹(&B)")},
         {commands::WordHeaderFooter, QStringLiteral("页眉页脚(&H)")}},
        {{commands::WordEnclosedCharacters, QStringLiteral("带圈文字(&E)")},
         {commands::WordPageSetup, QStringLiteral("页面设置(&U)")}},
    };
    return groups;
}

// Items that insert their own text (their data()), named by menu and place.
MenuGroups insertingMenu(const QString &menu, const QList<QStringList> &texts)
{
    MenuGroups groups;
    int n = 0;
    for (const QStringList &group : texts) {
        QList<MenuItem> items;
        for (const QString &text : group)
            items.append({QStringLiteral("%1_%2").arg(menu).arg(n++), text});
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
                    Qt::CTRL | Qt::Key_P, Qt::CTRL | Qt::SHIFT | Qt::Key_P, Qt::CTRL | Qt::SHIFT | Qt::Key_L};
    for (int k = Qt::Key_A; k <= Qt::Key_Z; ++k)
        keys.insert(Qt::ALT | k);
    return keys;
}

} // namespace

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
    if (d->host)
        connect(d->host.get(), &DocumentHost::printPreviewChanged, this,
                [this](bool on) { d->actions.value(QStringLiteral("dxBarClosePreview"))->setVisible(on); });

    d->timerGc.setSingleShot(true);
    d->timerGc.setInterval(1);
    connect(&d->timerGc, &QTimer::timeout, this, &TFrmChild::openProjectTree);
    d->timerMB.setSingleShot(true);
    d->timerMB.setInterval(1);
    connect(&d->timerMB, &QTimer::timeout, this, &TFrmChild::openTemplateTree);
    // One pragma a second: what another writer changes shows while the user looks.
    d->timerFile.setInterval(1000);
    connect(&d->timerFile, &QTimer::timeout, this, [this] { syncWhenIdle(); });
}

TFrmChild::~TFrmChild()
{
    // The views are destroyed after the session that owns their models.
    m_treeGC->setModel(nullptr);
    m_treeMB->setModel(nullptr);
    if (d->damageCheck)
        d->damageCheck->wait();
}

void TFrmChild::setHostFactory(DocumentHostFactory factory) { factorySlot() = std::move(factory); }
DocumentHostFactory TFrmChild::hostFactory() { return factorySlot(); }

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
        projectTree ? openProjectNode() : showTemplateNode();
    });
    connect(tree, &QTreeView::doubleClicked, this, [this] { enterDocument(); });
    if (projectTree) {
        tree->viewport()->setAcceptDrops(true);
        shownreport::watchProjectTree(tree);
    }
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
    gc(QStringLiteral("dxBarUndoTree"), QStringLiteral("撤销(&Z)"));
    m_menuGC->addSeparator();
    gc(QStringLiteral("dxBarHistory"), QStringLiteral("历史版本(&H)..."));
    gc(QStringLiteral("dxBarRecycleBin"), QStringLiteral("回收站(&Y)..."));
    m_menuGC->addSeparator();
    gc(QStringLiteral("dxBarBuildBYB"), QStringLiteral("生成报验表(&B)"));
    gc(QStringLiteral("dxBarFBFxSum"), QStringLiteral("一次性统计(&S)"));
    gc(QStringLiteral("dxBarLint"), QStringLiteral("资料检查(&L)"));
    m_menuGC->addSeparator();
    gc(QStringLiteral("dxBarSignRecords"), QStringLiteral("签名(&G)…"));
    gc(QStringLiteral("dxBarSignCheck"), QStringLiteral("签名检查(&K)…"));
    gc(QStringLiteral("dxBarSigners"), QStringLiteral("签名人(&P)…"));
    m_menuGC->addSeparator();
    gc(QStringLiteral("dxBarImportWord"), QStringLiteral("导入WORD文档(&I)"));
    m_menuGC->addSeparator();
    gc(QStringLiteral("dxBarMoveUp"), QStringLiteral("上移(&U)"));
    gc(QStringLiteral("dxBarMoveDown"), QStringLiteral("下移(&D)"));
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
    treeKey(m_treeGC, QStringLiteral("dxBarUndoTree"), QKeySequence(QKeySequence::Undo));
    treeKey(m_treeGC, QStringLiteral("dxBarMoveUp"), QKeySequence(Qt::CTRL | Qt::Key_Up));
    treeKey(m_treeGC, QStringLiteral("dxBarMoveDown"), QKeySequence(Qt::CTRL | Qt::Key_Down));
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
    if (handler)
        handler = [this, f = std::move(handler)] {
            // The command works on the file's tree: another writer's commits are read first.
            const TreeNode *focused = focusedProjectNode();
            const QString focusedId = focused ? focused->id : QString();
            if (syncWithFile() && !focusedId.isEmpty() && !d->session.projectModel().tree().find(focusedId)) {
                // Never on another node than the one the user chose.
                prompter().information(FocusedNodeGoneMessage);
                return;
            }
            ++d->commandsRunning;
            struct Done
            {
                int &count;
                ~Done() { --count; }
            } done {d->commandsRunning};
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
    return m_tabDocuments->isTabVisible(Private::WordPage) && m_tabDocuments->currentIndex() == Private::WordPage;
}

bool TFrmChild::projectTreeHasFocus() const { return m_treeGC->hasFocus(); }
bool TFrmChild::templateTreeHasFocus() const { return m_treeMB->hasFocus(); }

void TFrmChild::refreshInfo()
{
    if (!d->host || !isDocumentPageActive() || !d->host->HasDocument())
        return;
    refreshProjectInfo(*d->host, d->session.infoBookmarks, AppSettings::current().AutoDate);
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
    // The tree is read before the first paint, so the window never shows empty
    // first; what went wrong is said from TimerGc, outside this event.
    prepareProject();
    if (d->treeRead)
        openProjectTree();
    else
        d->timerGc.start();
}

void TFrmChild::prepareProject()
{
    // A new project is made whole by the deferred step (its rows may still be written).
    if (std::exchange(d->prepared, true) || d->session.isNewProject)
        return;
    try {
        d->opened = d->openSession();
    } catch (const Error &) {
        return; // opened again, and said, by TimerGc
    }
    if (*d->opened != ProjectSession::OpenResult::Opened)
        return;
    try {
        d->session.loadProjectTree();
        d->treeRead = true;
    } catch (const Error &) {
        // Read again, and its fault said, by TimerGc.
    }
}

void TFrmChild::prepareTemplateTree()
{
    if (!d->treeRead || d->templateRead || d->shown)
        return;
    try {
        if (!d->session.openLibrary())
            return; // TimerMB finds it so too
        d->session.loadTemplateTree(false);
        d->templateRead = true;
    } catch (const Error &) {
        // Read again, and its fault said, by TimerMB.
    }
}

ProjectSession::OpenResult TFrmChild::Private::openSession()
{
    const ProjectSession::OpenResult result = session.openProject();
    if (result == ProjectSession::OpenResult::Opened)
        hold = std::make_unique<instance::ProjectHold>(session.openPath.isEmpty() ? session.projectPath
                                                                                  : session.openPath);
    return result;
}

void TFrmChild::openProjectTree()
{
    d->timerGc.stop();
    const ProjectSession::OpenResult opened = d->opened ? *std::exchange(d->opened, std::nullopt) : d->openSession();
    switch (opened) {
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
    checkForDamage();
    auto finish = [this] {
        // The view lays itself out once for all the folders opened below, not
        // once for each (a view already laid out inserts every folder's rows on its own).
        m_treeGC->setRootIndex(QModelIndex());
        if (TreeNode *root = d->session.projectModel().tree().first()) {
            ++d->programmaticExpand;
            m_treeGC->expand(d->session.projectModel().indexOf(root));
            --d->programmaticExpand;
        }
        for (TreeNode *folder : windowlayout::openFolders(d->session))
            expandProjectNode(folder);
        // After them: the focus may lay the view out at once.
        m_treeGC->setFocus(Qt::OtherFocusReason);
    };
    try {
        if (!std::exchange(d->treeRead, false))
            d->session.loadProjectTree();
    } catch (...) {
        finish();
        throw;
    }
    finish();
    d->timerMB.start();
    d->timerFile.start();
    emit treeLoaded();
}

void TFrmChild::checkForDamage()
{
    const QString path = d->session.openPath.isEmpty() ? d->session.projectPath : d->session.openPath;
    auto findings = std::make_shared<QStringList>();
    QThread *thread = QThread::create([path, findings] {
        try {
            *findings = projectcheck::damage(path);
        } catch (const DatabaseError &e) {
            // A file the window could open but a reader cannot: damaged too.
            *findings = QStringList {e.message()};
        } catch (const Error &) {
            // Gone or replaced meanwhile: the next store says so.
        }
    });
    connect(thread, &QThread::finished, this, [this, findings] {
        if (!findings->isEmpty() && d->session.project().isOpen()) {
            d->session.stopWritesForDamage();
            prompter().information(ProjectSession::damagedMessage(d->session.projectPath, *findings));
        }
        emit damageChecked(*findings);
    });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    d->damageCheck = thread;
    thread->start(QThread::LowPriority);
}

void TFrmChild::openTemplateTree()
{
    d->timerMB.stop();
    d->templateStepRan = true;
    if (!std::exchange(d->templateRead, false)) {
        if (!d->session.openLibrary())
            return;
        // The progress window disables this one while it loads, which takes the
        // focus away from the project tree; give it back.
        const QPointer<QWidget> focused = focusWidget();
        d->session.loadTemplateTree();
        if (focused)
            focused->setFocus(Qt::OtherFocusReason);
    }
    if (d->session.isNewProject) {
        emit newProjectOpened();
    } else if (TreeNode *record = windowlayout::lastRecord(d->session)) {
        // The record shown when the project was last closed comes back.
        focusProjectNode(record);
        openProjectNode();
    }
}

void TFrmChild::closeProject()
{
    d->timerFile.stop();
    windowlayout::save(*this, d->session, focusedProjectNode(), d->templateStepRan);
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

void TFrmChild::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Back from another program (the CLI in a terminal): its writes show at once.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        QMetaObject::invokeMethod(this, [this] { syncWhenIdle(); }, Qt::QueuedConnection);
}

void TFrmChild::syncWhenIdle()
{
    // Not under a command, a dialog, a menu or a drag: they may hold nodes of the tree.
    if (d->closed || d->commandsRunning > 0 || !d->session.project().isOpen() || QApplication::activeModalWidget()
        || QApplication::activePopupWidget() || QGuiApplication::mouseButtons() != Qt::NoButton)
        return;
    try {
        syncWithFile();
    } catch (const Error &) {
        // The file is busy with the other writer's work: the next look tries again.
    }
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
