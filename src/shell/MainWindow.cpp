#include "shell/MainWindow.h"

#include "base/AppFolder.h"
#include "base/Error.h"
#include "base/Gbk.h"
#include "base/Prompter.h"
#include "base/Settings.h"
#include "base/UserLayout.h"
#include "base/Texts.h"
#include "data/Passwords.h"
#include "data/ProjectCopy.h"
#include "document/DocumentHost.h"
#include "document/LibreOfficeHost.h"
#include "environment/Environment.h"
#include "environment/TFrmEnvironment.h"
#include "libraries/TFrmPingYu.h"
#include "libraries/TFrmTWK.h"
#include "project/ChildCommands.h"
#include "project/DocumentCycle.h"
#include "project/ProjectSession.h"
#include "project/ShownReport.h"
#include "project/TFrmChild.h"
#include "project/ToolTips.h"
#include "records/Progress.h"
#include "shell/About.h"
#include "shell/Application.h"
#include "shell/FileAssociation.h"
#include "shell/OpenExternal.h"
#include "shell/Option.h"
#include "shell/ProjectWindowCommands.h"
#include "records/TFrmBatchPrint.h"
#include "records/TFrmVolumes.h"
#include "shell/SelectMB.h"
#include "shell/UpdateLog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMimeData>
#include <QDropEvent>
#include <QDragEnterEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <utility>
#include <QToolBar>
#include <QUrl>

#include <algorithm>

namespace cf {

namespace {
const QString KernelVersion = QStringLiteral("内核版本：V1.99");
const QString ServiceLine = QStringLiteral("技术支持：请与软件供应商联系");
const QString HelpFile = QStringLiteral("帮助/使用说明.html");
const QString GeometryKey = QStringLiteral("MainWindow/geometry");

struct ResourceMenu
{
    QString folder, caption;
};
const ResourceMenu ResourceMenus[] = {
    {QStringLiteral("法规资料"), QStringLiteral("法规资料(&F)")},
    {QStringLiteral("管理规程"), QStringLiteral("管理规程(&M)")},
    {QStringLiteral("施工组织设计"), QStringLiteral("施工组织设计(&Z)")},
};

QStringList readGbkLines(const QString &path)
{
    QStringList lines = gbk::readLines(path);
    // Lines of nothing but ASCII blanks are no entries either.
    lines.removeIf([](const QString &line) {
        return std::all_of(line.begin(), line.end(), [](QChar c) { return c.unicode() < 128 && c.isSpace(); });
    });
    return lines;
}
} // namespace

TFrmMain::TFrmMain(QWidget *parent)
    : QMainWindow(parent)
{
    // The tree loads and the statistics run show their progress over this window.
    InstallProgressWindow();
    setObjectName(QStringLiteral("TFrmMain"));
    shownreport::watchMainWindow(this);
    setWindowTitle(texts::ProductCaption);
    setAcceptDrops(true);
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(12);
    setFont(f);

    m_mdi = new QMdiArea(this);
    m_mdi->setBackground(QColor(144, 153, 174));
    setCentralWidget(m_mdi);
    connect(m_mdi, &QMdiArea::subWindowActivated, this, [this] { updateCommandGroup(); });

    buildStatusBar();
    buildMenus();
    buildToolBar();
    loadResourceLists();

    m_recent.load(RecentList::defaultPath());
    rebuildRecentMenu();
    AppSettings::current().load(AppSettings::iniPath());
    setProtectionPassword(AppSettings::current().ProtectPassword);
    updateCommandGroup();
    // 评语库 inserts into whichever project window is open when its button is pressed.
    TFrmPingYu::setTargetProvider([self = QPointer<TFrmMain>(this)] { return self ? self->projectWindow() : nullptr; });
}

TFrmMain::~TFrmMain()
{
    // The project window goes while the status bar it reports to still exists.
    delete m_mdi;
    m_mdi = nullptr;
}

// ---------------------------------------------------------------- building

QAction *TFrmMain::addItem(QMenu *menu, const QString &name, const QString &caption, bool inGroup,
                           std::function<void()> handler, const QKeySequence &key)
{
    auto *a = new QAction(caption, this);
    a->setObjectName(name);
    if (!key.isEmpty())
        a->setShortcut(key);
    if (handler)
        connect(a, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
    if (menu)
        menu->addAction(a);
    if (inGroup)
        m_group.add(a);
    return a;
}

void TFrmMain::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("菜单栏"));
    bar->setWindowTitle(QStringLiteral("菜单栏"));

    // 文件
    QMenu *file = bar->addMenu(QStringLiteral("文件(&F)"));
    m_fileMenu = file;
    addItem(file, QStringLiteral("Act_NewFile"), QStringLiteral("新建(&N)"), false, [this] { newFile(); },
            QKeySequence(Qt::CTRL | Qt::Key_N));
    addItem(file, QStringLiteral("Act_OpenFile"), QStringLiteral("打开(&O)"), false, [this] { openFile(); },
            QKeySequence(Qt::CTRL | Qt::Key_O));
    addItem(file, QStringLiteral("Act_CloseFile"), QStringLiteral("关闭(&C)"), true, [this] { closeFile(); });
    file->addSeparator();
    addItem(file, QStringLiteral("Act_SaveAs"), QStringLiteral("另存为(&A)..."), true, [this] { saveFileAs(); });
    file->addSeparator();
    addItem(file, QStringLiteral("dxBarPageSetup"), QStringLiteral("页面设置(&U)"), true,
            [this] { showHostDialog(DocumentHost::DlgPageSetup); });
    addItem(file, QStringLiteral("dxBarPrintPreview"), QStringLiteral("打印预览(&V)"), true,
            [this] { showHostDialog(DocumentHost::DlgPrintPreview); }, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    addItem(file, QStringLiteral("dxBarPrint"), QStringLiteral("打印(&P)"), true,
            [this] { showHostDialog(DocumentHost::DlgPrint); }, QKeySequence(Qt::CTRL | Qt::Key_P));
    file->addSeparator();
    addItem(file, QStringLiteral("dxBarBatchPrint"), QStringLiteral("批量打印(&L)"), true, [this] { runBatchPrint(); });
    addItem(file, QStringLiteral("dxBarExportPdf"), QStringLiteral("导出PDF(&D)…"), true, [this] {
        if (TFrmChild *c = projectWindow())
            TFrmBatchPrint::exportWholeProject(*c);
    });
    addItem(file, QStringLiteral("dxBarVolumes"), QStringLiteral("组卷(&J)…"), true, [this] { runVolumes(); });
    file->addSeparator();
    m_recentEnd = file->addSeparator();
    addItem(file, QStringLiteral("Act_Exit"), QStringLiteral("退出(&X)"), false, [this] { exitProgram(); },
            QKeySequence(Qt::CTRL | Qt::Key_X));

    // 编辑
    QMenu *edit = bar->addMenu(QStringLiteral("编辑(&E)"));
    addItem(edit, QStringLiteral("dxBarFind"), QStringLiteral("查找(&F)"), true, [this] { runFind(); },
            QKeySequence(Qt::CTRL | Qt::Key_F));
    addItem(edit, QStringLiteral("dxBarSign"), QStringLiteral("符号(&S)"), true,
            [this] { onDocumentPage([this](TFrmChild &c) { runChildCommand(c, QStringLiteral("ActSign")); }); });
    QMenu *picture = edit->addMenu(QStringLiteral("插入图片(&I)"));
    m_group.add(picture->menuAction());
    addItem(picture, QStringLiteral("dxBarInsImage"), QStringLiteral("来自文件(&F)"), true,
            [this] { showHostDialog(DocumentHost::DlgInsertPicture); });
    addItem(picture, QStringLiteral("dxBarCatchImage"), QStringLiteral("捕捉图片(&B)"), true, [this] {
        if (TFrmChild *c = projectWindow())
            runChildCommand(*c, commands::CaptureImage);
    });
    edit->addSeparator();
    addItem(edit, QStringLiteral("dxBarWordFind"), QStringLiteral("Word查找(&W)"), true,
            [this] { showHostDialog(DocumentHost::DlgFind); });
    addItem(edit, QStringLiteral("dxBarFont"), QStringLiteral("字体(&O)"), true,
            [this] { showHostDialog(DocumentHost::DlgFont); });
    addItem(edit, QStringLiteral("dxBarParagraph"), QStringLiteral("段落(&P)"), true,
            [this] { showHostDialog(DocumentHost::DlgParagraph); });
    edit->addSeparator();
    addItem(edit, QStringLiteral("dxBarBKFrame"), QStringLiteral("边框和底纹(&B)"), true,
            [this] { showHostDialog(DocumentHost::DlgBorders); });
    addItem(edit, QStringLiteral("dxBarBullets"), QStringLiteral("项目符号和编号(&N)"), true,
            [this] { showHostDialog(DocumentHost::DlgBullets); });
    addItem(edit, QStringLiteral("dxBarPageFooter"), QStringLiteral("页眉页脚(&H)"), true, [this] {
        onDocumentPage([this](TFrmChild &c) { runChildCommand(c, commands::WordHeaderFooter); });
    });
    edit->addSeparator();
    addItem(edit, QStringLiteral("dxBarCharacters"), QStringLiteral("带圈文字(&E)"), true,
            [this] { showHostDialog(DocumentHost::DlgEnclosedCharacters); });
    edit->addSeparator();
    addItem(edit, QStringLiteral("dxBarRecycleBin"), QStringLiteral("回收站(&Y)..."), true, [this] {
        if (TFrmChild *c = projectWindow())
            runChildCommand(*c, QStringLiteral("dxBarRecycleBin"));
    });

    // 工程
    QMenu *project = bar->addMenu(QStringLiteral("工程(&G)"));
    addItem(project, QStringLiteral("dxBarGcInfo"), QStringLiteral("工程信息(&I)"), true, [this] { runInfoDialog(); });
    addItem(project, QStringLiteral("dxBarRefGcInfo"), QStringLiteral("刷新工程信息(&R)"), true,
            [this] { onDocumentPage([](TFrmChild &c) { c.refreshInfo(); }); });
    addItem(project, QStringLiteral("dxBarLint"), QStringLiteral("资料检查(&L)"), true, [this] { runLint(); },
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
    project->addSeparator();
    for (const auto &[name, caption] : {std::pair {QStringLiteral("dxBarSigners"), QStringLiteral("签名人(&Q)…")},
                                        std::pair {QStringLiteral("dxBarSignRecords"), QStringLiteral("签名(&N)…")},
                                        std::pair {QStringLiteral("dxBarSignCheck"), QStringLiteral("签名检查(&K)…")}})
        addItem(project, name, caption, true, [this, name] { runSigningCommand(name); });
    project->addSeparator();
    addItem(project, QStringLiteral("dxBarTWK"), QStringLiteral("条文规范库(&P)"), false, [this] { TFrmTWK::execMode(1, this); });
    addItem(project, QStringLiteral("dxBarPYK"), QStringLiteral("条文评语库(&T)"), false, [this] { TFrmTWK::execMode(2, this); });
    project->addSeparator();
    addItem(project, QStringLiteral("dxBarWords"), QStringLiteral("常用词语(&C)"), false, {})->setVisible(false);
    project->addSeparator();
    addItem(project, QStringLiteral("dxBarOption"), QStringLiteral("系统设置(&S)"), false, [this] {
        TFrmOption dialog(this);
        dialog.exec();
    });

    // 资源
    QMenu *resources = bar->addMenu(QStringLiteral("资源(&S)"));
    addItem(resources, QStringLiteral("dxBarTechnics"), QStringLiteral("施工工艺(Y)"), false, [this] { runTechnics(); });
    addItem(resources, QStringLiteral("dxBarJiaoDi"), QStringLiteral("施工交底(&T)"), false, {})->setVisible(false);
    resources->addSeparator();
    for (const ResourceMenu &r : ResourceMenus) {
        QMenu *sub = resources->addMenu(r.caption);
        sub->setObjectName(r.folder);
    }
    resources->addSeparator();
    addItem(resources, QStringLiteral("dxBarEnvironment"), QStringLiteral("平台工作环境(&E)"), false,
            [this] { TFrmEnvironment::execModal(this); });

    // 帮助
    QMenu *help = bar->addMenu(QStringLiteral("帮助(&H)"));
    addItem(help, QStringLiteral("dxBarHelp"), QStringLiteral("帮助(&H)"), false, [this] { openHelp(); },
            QKeySequence(Qt::Key_F1));
    help->addSeparator();
    addItem(help, QStringLiteral("dxBarUpdateLog"), QStringLiteral("更新说明(&U)"), false, [this] {
        TFrmUpdateLog notes(this);
        notes.exec();
    });
    addItem(help, QStringLiteral("dxBarHomePage"), QStringLiteral("软件主页(&W)"), false,
            [] { shell::openExternally(QUrl(AppSettings::current().HomePage)); });
    help->addSeparator();
    addItem(help, QStringLiteral("dxBarAbout"), QStringLiteral("关于(&A)"), false, [this] {
        const Environment::Office office = Environment::office(LibreOfficeHost::sharedOffice());
        TAboutBox box(this, office.version.isEmpty() ? QString() : office.name + QLatin1Char(' ') + office.version);
        box.exec();
    });
}

void TFrmMain::buildToolBar()
{
    m_toolBar = addToolBar(QStringLiteral("工具栏"));
    m_toolBar->setObjectName(QStringLiteral("工具栏"));
    m_toolBar->setIconSize(QSize(32, 32));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    auto button = [this](const QString &name, const QString &caption, const QString &icon, bool inGroup,
                         std::function<void()> handler) {
        QAction *a = addItem(nullptr, name, caption, inGroup, std::move(handler));
        a->setIcon(QIcon(QStringLiteral(":/toolbar/%1.svg").arg(icon)));
        m_toolBar->addAction(a);
    };
    button(QStringLiteral("BtnNew"), QStringLiteral("新建"), QStringLiteral("new"), false, [this] { newFile(); });
    button(QStringLiteral("BtnOpen"), QStringLiteral("打开"), QStringLiteral("open"), false, [this] { openFile(); });
    m_toolBar->addSeparator();
    button(QStringLiteral("BtnPreview"), QStringLiteral("预览"), QStringLiteral("preview"), true,
           [this] { showHostDialog(DocumentHost::DlgPrintPreview); });
    button(QStringLiteral("BtnPrint"), QStringLiteral("打印"), QStringLiteral("print"), true,
           [this] { showHostDialog(DocumentHost::DlgPrint); });
    button(QStringLiteral("BtnBatchPrint"), QStringLiteral("批量打"), QStringLiteral("batch-print"), true, [this] { runBatchPrint(); });
    button(QStringLiteral("BtnVolumes"), QStringLiteral("组卷"), QStringLiteral("volumes"), true, [this] { runVolumes(); });
    m_toolBar->addSeparator();
    button(QStringLiteral("BtnInfo"), QStringLiteral("信息"), QStringLiteral("info"), true, [this] { runInfoDialog(); });
    button(QStringLiteral("BtnFind"), QStringLiteral("查找"), QStringLiteral("find"), true, [this] { runFind(); });
    button(QStringLiteral("BtnLint"), QStringLiteral("检查"), QStringLiteral("lint"), true, [this] { runLint(); });
    m_toolBar->addSeparator();
    button(QStringLiteral("BtnSigners"), QStringLiteral("签名人"), QStringLiteral("signers"), true,
           [this] { runSigningCommand(QStringLiteral("dxBarSigners")); });
    button(QStringLiteral("BtnSign"), QStringLiteral("签名"), QStringLiteral("sign-records"), true,
           [this] { runSigningCommand(QStringLiteral("dxBarSignRecords")); });
    m_toolBar->addSeparator();
    button(QStringLiteral("BtnTemplate"), QStringLiteral("模板"), QStringLiteral("template"), false, {});
    m_toolBar->addSeparator();
    button(QStringLiteral("BtnExit"), QStringLiteral("退出"), QStringLiteral("exit"), false, [this] { exitProgram(); });
    tooltips::apply(*m_toolBar);
}

QMenu *TFrmMain::createPopupMenu()
{
    QMenu *menu = QMainWindow::createPopupMenu();
    if (!menu)
        menu = new QMenu(this);
    menu->addSeparator();
    QMenu *buttons = menu->addMenu(QStringLiteral("添加或删除按钮(&A)"));
    for (QAction *a : m_toolBar->actions()) {
        if (a->isSeparator())
            continue;
        QAction *toggle = buttons->addAction(a->icon(), a->text());
        toggle->setCheckable(true);
        toggle->setChecked(a->isVisible());
        connect(toggle, &QAction::toggled, a, &QAction::setVisible);
    }
    return menu;
}

void TFrmMain::buildStatusBar()
{
    const int widths[] = {280, 260, 260, 200};
    for (int w : widths) {
        auto *panel = new QLabel(statusBar());
        panel->setFixedWidth(w);
        panel->setFrameShape(QFrame::StyledPanel);
        statusBar()->addWidget(panel);
        m_panels << panel;
    }
    m_panels[0]->setText(QStringLiteral("当前选择："));
    m_panels[2]->setText(KernelVersion);
    m_panels[3]->setText(ServiceLine);
}

QLabel *TFrmMain::statusPanel(int number) const
{
    return m_panels.value(number - 1);
}

QAction *TFrmMain::action(const QString &objectName) const
{
    return findChild<QAction *>(objectName);
}

void TFrmMain::loadResourceLists()
{
    for (const ResourceMenu &r : ResourceMenus) {
        QMenu *sub = findChild<QMenu *>(r.folder);
        sub->clear();
        const QStringList items = readGbkLines(AppFolder::file(r.folder + QStringLiteral("/FileList.txt")));
        for (int i = 0; i < items.size(); ++i) {
            QString caption = items[i];
            caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
            QAction *a = sub->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(caption));
            const QString folder = r.folder, item = items[i];
            connect(a, &QAction::triggered, this, [this, folder, item] { openResourceFile(folder, item); });
        }
    }
}

void TFrmMain::rebuildRecentMenu()
{
    for (QAction *a : std::as_const(m_recentActions))
        delete a;
    m_recentActions.clear();
    const QStringList captions = m_recent.captions();
    for (int i = 0; i < captions.size(); ++i) {
        auto *a = new QAction(captions[i], this);
        a->setObjectName(QStringLiteral("Recent%1").arg(i));
        connect(a, &QAction::triggered, this, [this, i] { openRecent(i); });
        m_fileMenu->insertAction(m_recentEnd, a);
        m_recentActions << a;
    }
}

// ---------------------------------------------------------------- project window

TFrmChild *TFrmMain::projectWindow() const
{
    if (!m_mdi)
        return nullptr;
    for (QMdiSubWindow *sub : m_mdi->subWindowList()) {
        if (auto *child = qobject_cast<TFrmChild *>(sub->widget()))
            return child;
    }
    return nullptr;
}

void TFrmMain::updateCommandGroup()
{
    m_group.update(m_mdi && projectWindow() != nullptr);
}

TFrmChild *TFrmMain::createProjectWindow(const QString &path, const QString &newTemplate)
{
    auto *child = new TFrmChild(path);
    bindProjectWindowCommands(*child);
    if (!newTemplate.isEmpty())
        child->setNewProject(newTemplate);
    QMdiSubWindow *sub = m_mdi->addSubWindow(child);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(path);
    connect(child, &TFrmChild::treeLoaded, this, &TFrmMain::updateCommandGroup);
    // Only a project that opened goes into the recent list: a refused file would push real ones out.
    connect(child, &TFrmChild::treeLoaded, this, [this, path] { rememberRecent(path); });
    connect(child, &TFrmChild::selectionChanged, m_panels[0], &QLabel::setText);
    connect(child, &TFrmChild::projectClosed, this, [this] {
        m_panels[0]->setText(DocumentCycle::SelectionPrefix);
        m_panels[1]->clear();
        // The window is on its way out; look again once it is gone.
        QTimer::singleShot(0, this, &TFrmMain::updateCommandGroup);
    });
    connect(sub, &QObject::destroyed, this, [this] {
        m_panels[0]->setText(DocumentCycle::SelectionPrefix);
        m_panels[1]->clear();
        QTimer::singleShot(0, this, &TFrmMain::updateCommandGroup);
    });
    // Made before this window is shown (behind the splash), it is shown from
    // this window's show event: shown among this window's children it would
    // open its project while Qt walks them, and the recent list's items the
    // opening replaces are among them.
    if (isVisible()) {
        sub->showMaximized();
    } else {
        sub->hide();
        m_unshownWindow = sub;
    }
    updateCommandGroup();
    return child;
}

bool TFrmMain::closeProjectWindow()
{
    TFrmChild *child = projectWindow();
    if (!child)
        return true;
    try {
        child->closeProject();
    } catch (const Error &e) {
        // Keep the window: its document has not reached the project file.
        reportError(e.message());
        return false;
    }
    QMdiSubWindow *sub = qobject_cast<QMdiSubWindow *>(child->parentWidget());
    if (sub) {
        sub->close();
        delete sub; // at once: the next project window must not meet this one
    } else {
        delete child;
    }
    updateCommandGroup();
    return true;
}

bool TFrmMain::activateIfOpen(const QString &path)
{
    TFrmChild *child = projectWindow();
    if (!child || !shell::isAlreadyOpen(child->caption(), path))
        return false;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(child->parentWidget()))
        m_mdi->setActiveSubWindow(sub);
    prompter().information(shell::AlreadyOpenMessage);
    return true;
}

// ---------------------------------------------------------------- file commands

void TFrmMain::newFile()
{
    const QString path = prompter().saveFileName(QStringLiteral("另保存"), texts::ProjectFileFilter, QStringLiteral("GZL"),
                                                 AppSettings::current().projectFolder());
    if (path.isEmpty())
        return;
    if (!closeProjectWindow())
        return;
    TFrmSelectMB dialog(path, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    createProjectWindow(dialog.targetPath(), dialog.templateFileName());
}

void TFrmMain::openFile()
{
    const QString path = prompter().openFileName(QStringLiteral("打开工程"), texts::ProjectFileFilter,
                                                 AppSettings::current().projectFolder());
    if (path.isEmpty())
        return;
    openProjectFile(path);
}

void TFrmMain::openProjectFile(const QString &path)
{
    if (activateIfOpen(path))
        return;
    if (!closeProjectWindow())
        return;
    // The recent list takes it once it has opened (createProjectWindow).
    createProjectWindow(path);
}

namespace {
// The first project file among the dropped files, empty when none.
QString droppedProject(const QMimeData *data)
{
    for (const QUrl &url : data->urls())
        if (url.isLocalFile() && url.toLocalFile().endsWith(QLatin1String(".GZL"), Qt::CaseInsensitive))
            return url.toLocalFile();
    return {};
}
} // namespace

void TFrmMain::dragEnterEvent(QDragEnterEvent *event)
{
    if (!droppedProject(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TFrmMain::dropEvent(QDropEvent *event)
{
    const QString path = droppedProject(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    // After the drop has returned to the file manager: the opening may ask.
    QMetaObject::invokeMethod(this, [this, path] { openProjectFile(path); }, Qt::QueuedConnection);
}

void TFrmMain::rememberRecent(const QString &path)
{
    m_recent.moveToFront(path);
    // Written at once, so a crash later does not lose it; a list that cannot be
    // written still serves this run.
    m_recent.save(RecentList::defaultPath());
    rebuildRecentMenu();
}

void TFrmMain::openRecent(int index)
{
    const QString path = m_recent.at(index);
    if (path.isEmpty())
        return;
    if (!QFileInfo(path).isFile()) {
        prompter().error(shell::missingRecentFileMessage(path), QStringLiteral("询问"));
        return;
    }
    openProjectFile(path);
}

void TFrmMain::openCommandLineFile()
{
    if (m_commandLineFile.isEmpty())
        return;
    const QString path = QFileInfo(m_commandLineFile).absoluteFilePath();
    m_commandLineFile.clear();
    // Only a missing file is passed over: the project window says what else is wrong.
    if (!QFileInfo::exists(path))
        return;
    // A window on screen keeps the size the user gave it.
    if (!isVisible() || isMinimized())
        showMaximized();
    try {
        openProjectFile(path);
    } catch (const Error &e) {
        prompter().information(e.message());
    }
}

void TFrmMain::prepareCommandLineFile()
{
    if (m_commandLineFile.isEmpty() || projectWindow())
        return;
    const QString path = QFileInfo(m_commandLineFile).absoluteFilePath();
    if (!QFileInfo(path).isFile())
        return;
    try {
        TFrmChild *child = createProjectWindow(path);
        m_commandLineFile.clear();
        child->prepareProject();
        // Behind the splash nothing else is on screen: the library's tree too,
        // without its progress window.
        if (!isVisible())
            child->prepareTemplateTree();
    } catch (const Error &) {
        // Said by openCommandLineFile, once the window is up.
    }
}

void TFrmMain::closeFile()
{
    closeProjectWindow();
}

void TFrmMain::saveFileAs()
{
    TFrmChild *child = projectWindow();
    if (!child)
        return;
    const QString path = prompter().saveFileName(QStringLiteral("另保存"), texts::ProjectFileFilter, QStringLiteral("GZL"), {});
    if (path.isEmpty())
        return;
    // The copy holds what is being typed as well.
    if (child->session().currentDocId != -1)
        child->cycle().storeOpenDocument(child->session().currentDocId);
    // Refusals (the project itself, a file another window has open) are said here.
    runGuarded([&] {
        projectcopy::backup(child->session().project().connection(), path, Passwords::password(PasswordKind::Project));
    });
}

void TFrmMain::exitProgram()
{
    close();
}

// ---------------------------------------------------------------- routing

void TFrmMain::onDocumentPage(const std::function<void(TFrmChild &)> &f)
{
    TFrmChild *child = projectWindow();
    if (!shell::documentCommandActs(child != nullptr, child && child->isDocumentPageActive()))
        return;
    f(*child);
}

void TFrmMain::showHostDialog(int dialog)
{
    onDocumentPage([dialog](TFrmChild &c) {
        if (DocumentHost *h = c.host())
            h->ShowDialog(dialog);
    });
}

void TFrmMain::notYet()
{
    prompter().information(shell::NotYetMessage);
}

void TFrmMain::runChildCommand(TFrmChild &child, const QString &name)
{
    // An item of the project window gets its handler when its feature is built;
    // the window's own rule decides, not whether its toolbar shows it enabled now.
    if (!child.runCommand(name))
        notYet();
}

void TFrmMain::runVolumes()
{
    if (TFrmChild *c = projectWindow())
        TFrmVolumes::execFor(*c, this);
}

void TFrmMain::runBatchPrint()
{
    if (TFrmChild *c = projectWindow())
        TFrmBatchPrint::execFor(*c, this);
}

void TFrmMain::runSigningCommand(const QString &name)
{
    if (TFrmChild *c = projectWindow())
        runChildCommand(*c, name);
}

void TFrmMain::runInfoDialog()
{
    if (TFrmChild *c = projectWindow())
        runChildCommand(*c, QStringLiteral("dxBarGcInfo"));
}

void TFrmMain::runLint()
{
    if (TFrmChild *c = projectWindow())
        runChildCommand(*c, QStringLiteral("dxBarLint"));
}

void TFrmMain::runFind()
{
    TFrmChild *child = projectWindow();
    const auto target = shell::findTarget(child != nullptr, child && child->projectTreeHasFocus(),
                                          child && child->templateTreeHasFocus());
    if (target == shell::FindTarget::Project)
        runChildCommand(*child, QStringLiteral("dxBarFindUserDoc"));
    else if (target == shell::FindTarget::Template)
        runChildCommand(*child, QStringLiteral("dxBarFindMB"));
}

void TFrmMain::openResourceFile(const QString &folder, const QString &item)
{
    const QString base = AppFolder::file(folder);
    const QString path = AppFolder::file(folder + QLatin1Char('/') + item);
    const QFileInfo info(path);
    // A list line must not lead out of its own folder.
    const QString inside = QFileInfo(base).canonicalFilePath() + QLatin1Char('/');
    if (!info.isFile() || !info.canonicalFilePath().startsWith(inside)) {
        prompter().error(QDir::toNativeSeparators(path) + QStringLiteral("\n\r文件不存在？"), QStringLiteral("询问"));
        return;
    }
    shell::openExternally(QUrl::fromLocalFile(info.absoluteFilePath()));
}

void TFrmMain::runTechnics()
{
    const QString path = AppFolder::file(QStringLiteral("施工工艺/Technics.exe"));
    if (!QFileInfo(path).isFile()) {
        prompter().information(QStringLiteral("没有找到\"施工工艺\"文件"));
        return;
    }
    shell::openExternally(QUrl::fromLocalFile(path));
}

void TFrmMain::openHelp()
{
    const QString path = AppFolder::file(HelpFile);
    if (!QFileInfo(path).isFile()) {
        prompter().error(QDir::toNativeSeparators(path) + QStringLiteral("\n\r帮助文件不存在？"), QStringLiteral("询问"));
        return;
    }
    shell::openExternally(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

// ---------------------------------------------------------------- window events

void TFrmMain::restoreFromOtherCopy()
{
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    show();
    raise();
    activateWindow();
    if (QWidget *popup = QApplication::activeModalWidget(); popup && popup != this && popup->isVisible()
        && popup->isEnabled()) {
        popup->raise();
        popup->activateWindow();
    }
}

void TFrmMain::openFromOtherCopy(const QString &path)
{
    // The latest request wins: the user asked for that file last.
    m_pendingOpen = path;
    takePendingOpen();
}

void TFrmMain::takePendingOpen()
{
    if (m_pendingOpen.isEmpty())
        return;
    // A dialog or a long run owns the window: asked again once it is free.
    if (!isEnabled() || QApplication::activeModalWidget()) {
        if (!m_pendingOpenTimer) {
            m_pendingOpenTimer = new QTimer(this);
            m_pendingOpenTimer->setInterval(200);
            connect(m_pendingOpenTimer, &QTimer::timeout, this, &TFrmMain::takePendingOpen);
        }
        m_pendingOpenTimer->start();
        return;
    }
    if (m_pendingOpenTimer)
        m_pendingOpenTimer->stop();
    setCommandLineFile(std::exchange(m_pendingOpen, QString()));
    openCommandLineFile();
}

void TFrmMain::showEvent(QShowEvent *event)
{
    if (!m_shownOnce)
        prepareCommandLineFile(); // before the first paint
    if (QMdiSubWindow *sub = std::exchange(m_unshownWindow, nullptr))
        sub->showMaximized();
    QMainWindow::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    QTimer::singleShot(0, this, [this] {
        openCommandLineFile();
        if (m_registerFileType)
            FileAssociation().update(QCoreApplication::applicationFilePath());
    });
}

void TFrmMain::closeEvent(QCloseEvent *event)
{
    // Disabled under the progress window: a long command is still running.
    if (!isEnabled()) {
        event->ignore();
        return;
    }
    if (!m_endingSession && !shell::mayCloseMainWindow(projectWindow() != nullptr, prompter())) {
        event->ignore();
        return;
    }
    // The open document is stored before the window goes.
    if (!closeProjectWindow()) {
        event->ignore();
        return;
    }
    userlayout::open()->setValue(GeometryKey, saveGeometry());
    event->accept();
}

void TFrmMain::endSession()
{
    // Under the progress window a long command is still running and the close
    // would be refused; nobody asks again, so end once it is done.
    if (!isEnabled()) {
        QTimer::singleShot(200, this, [this] { runGuarded([this] { endSession(); }); });
        return;
    }
    // A dialog of some command is open: closing the windows under its running
    // exec() would pull them away from the code waiting for it. Dismiss it and
    // end once that code has returned.
    if (QWidget *modal = QApplication::activeModalWidget()) {
        modal->close();
        QTimer::singleShot(200, this, [this] { runGuarded([this] { endSession(); }); });
        return;
    }
    m_endingSession = true;
    close();
    m_endingSession = false;
}

bool TFrmMain::showAsLastTime()
{
    const QByteArray geometry = userlayout::open()->value(GeometryKey).toByteArray();
    if (geometry.isEmpty() || !restoreGeometry(geometry))
        return false;
    show();
    return true;
}

void TFrmMain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        updateCommandGroup();
}

} // namespace cf
