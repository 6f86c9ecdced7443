#include "libraries/TFrmPingYu.h"

#include "base/Prompter.h"
#include "document/DocumentHost.h"
#include "libraries/ReferenceView.h"
#include "project/TFrmChild.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QShortcut>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBlock>
#include <QTreeView>
#include <QVBoxLayout>

#include <limits>

namespace cf {

namespace {
QPointer<TFrmPingYu> &theWindow()
{
    static QPointer<TFrmPingYu> window;
    return window;
}

std::function<TFrmChild *()> &targetProvider()
{
    static std::function<TFrmChild *()> provider;
    return provider;
}
} // namespace

void TFrmPingYu::setTargetProvider(std::function<TFrmChild *()> provider)
{
    targetProvider() = std::move(provider);
}

TFrmPingYu *TFrmPingYu::instance()
{
    return theWindow();
}

TFrmPingYu *TFrmPingYu::open(QWidget *parent, const QString &path)
{
    if (TFrmPingYu *w = theWindow()) {
        w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
        w->show();
        // Behind the main window or iconified: the window manager gives it back when activated.
        w->raise();
        w->activateWindow();
        return w;
    }
    auto *w = new TFrmPingYu(parent, path);
    theWindow() = w;
    w->show();
    return w;
}

TFrmPingYu::TFrmPingYu(QWidget *parent, const QString &path)
    // A dialog's window: only that tells the window manager whose it is
    // (WM_TRANSIENT_FOR), which keeps it above the main window when the page
    // is clicked. It keeps its own minimise button.
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FrmPingYu"));
    setAttribute(Qt::WA_DeleteOnClose);
    // As a dialog does: Esc closes it.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    setWindowTitle(Caption);
    QFont f(referenceview::WindowFont);
    f.setPixelSize(12);
    setFont(f);
    setFixedSize(586, 390);

    cxPageControl1 = new QTabWidget(this);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    cxPageControl1->setGeometry(8, 8, 570, 344);
    for (int i = 0; i < int(phrases::pages().size()); ++i) {
        const phrases::Page &p = phrases::pages()[size_t(i)];
        auto *page = new QWidget;
        auto *split = new QSplitter(Qt::Horizontal, page);
        split->setHandleWidth(8);
        split->setChildrenCollapsible(false);
        auto *tree = new QTreeView(split);
        tree->setObjectName(p.tree);
        referenceview::setUp(*tree, m_rows);
        auto *memo = new QPlainTextEdit(split);
        memo->setObjectName(p.memo);
        memo->viewport()->installEventFilter(this);
        split->addWidget(tree);
        split->addWidget(memo);
        split->setStretchFactor(1, 1);
        split->setSizes({185, 570 - 185 - 8});
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(split);
        cxPageControl1->addTab(page, p.caption);
        m_trees[size_t(i)] = tree;
        m_memos[size_t(i)] = memo;
        connect(tree, &QTreeView::clicked, this, [this, i] { treeClick(i); });
    }

    Label1 = new QLabel(QStringLiteral("插入文本："), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(8, 364);
    Label1->adjustSize();
    TxtIns = new QLineEdit(this);
    TxtIns->setObjectName(QStringLiteral("TxtIns"));
    TxtIns->setGeometry(65, 360, 344, 20);
    TxtIns->setMaxLength(std::numeric_limits<int>::max()); // a long phrase is taken whole, not cut at 32767
    BtnIns = new QPushButton(QStringLiteral("插入(&I)"), this);
    BtnIns->setObjectName(QStringLiteral("BtnIns"));
    BtnIns->setGeometry(424, 358, 75, 24);
    BtnCancel = new QPushButton(QStringLiteral("关闭(&C)"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnCancel->setGeometry(503, 358, 75, 24);
    connect(BtnIns, &QPushButton::clicked, this, &TFrmPingYu::insertPhrase);
    connect(BtnCancel, &QPushButton::clicked, this, &QWidget::close);

    // Beside the project window, at the right edge of the screen.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().width() - width() - 20, 70);

    m_library.open(path.isEmpty() ? ReferenceLibrary::phraseLibraryPath() : path);
    load(0);
    connect(cxPageControl1, &QTabWidget::currentChanged, this, &TFrmPingYu::switchPage);
}

TFrmPingYu::~TFrmPingYu() = default;

void TFrmPingYu::load(int index)
{
    const phrases::Page *page = phrases::page(index);
    if (!page)
        return;
    m_rows.clear(); // a failing load leaves the page empty, not showing another table
    referenceview::fill(m_rows, phrases::titles(m_library, *page), false);
}

void TFrmPingYu::switchPage(int index)
{
    TxtIns->clear();
    load(index);
}

void TFrmPingYu::treeClick(int index)
{
    const phrases::Page *page = phrases::page(index);
    const qint64 id = referenceview::focusedId(*m_trees[size_t(index)]);
    if (!page || id < 0)
        return;
    QPlainTextEdit *memo = m_memos[size_t(index)];
    memo->clear();
    referenceview::showText(*memo, phrases::text(m_library, *page, id));
}

void TFrmPingYu::memoClick(int index)
{
    const QTextBlock line = m_memos[size_t(index)]->textCursor().block();
    if (line.isValid())
        TxtIns->setText(line.text());
}

bool TFrmPingYu::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        for (int i = 0; i < int(m_memos.size()); ++i)
            if (watched == m_memos[size_t(i)]->viewport()
                && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
                memoClick(i); // the press has already put the caret there
                break;
            }
    }
    return QWidget::eventFilter(watched, event);
}

void TFrmPingYu::insertPhrase()
{
    const QString text = TxtIns->text();
    if (text.trimmed().isEmpty())
        return;
    TFrmChild *child = targetProvider() ? targetProvider()() : nullptr;
    if (!child) {
        prompter().information(NoProjectMessage);
        return;
    }
    DocumentHost *host = child->host();
    if (!host || !child->isDocumentPageActive() || !host->HasDocument()) {
        prompter().information(NoDocumentMessage);
        return;
    }
    host->InsertAfter(text);
}

} // namespace cf
