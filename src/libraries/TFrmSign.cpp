#include "libraries/TFrmSign.h"

#include "base/AppFolder.h"
#include "base/IniFile.h"
#include "base/Prompter.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>

namespace cf {

namespace {

QPointer<TFrmSign> &documentSlot()
{
    static QPointer<TFrmSign> window;
    return window;
}

// The cell's text right-aligned, 2 pixels inside the right edge and below the top.
class SignCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        const QString text = o.text;
        o.text.clear();
        o.widget->style()->drawControl(QStyle::CE_ItemViewItem, &o, painter, o.widget);
        painter->save();
        painter->setFont(o.font);
        painter->setPen(o.state & QStyle::State_Selected ? o.palette.color(QPalette::HighlightedText)
                                                         : o.palette.color(QPalette::Text));
        const QRect r = option.rect.adjusted(0, 2, -2, 0);
        painter->drawText(r, Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, text);
        painter->restore();
    }
};

QFont pixelFont(const QString &family, int pixels, bool bold = false)
{
    QFont f(family);
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

} // namespace

TFrmSign::TFrmSign(int mode, Deliver deliver, QWidget *parent)
    : QDialog(parent), m_mode(mode), m_deliver(std::move(deliver))
{
    setObjectName(QStringLiteral("TFrmSign"));
    setWindowTitle(QStringLiteral("符号"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, true);
    setFont(pixelFont(QStringLiteral("宋体"), 12));
    setFixedSize(452, 387);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(8, 8, 436, 339);
    auto *page = new QWidget;
    PageControl1->addTab(page, QStringLiteral("符号(&S)"));

    auto *label1 = new QLabel(QStringLiteral("符号类型："), page);
    label1->move(4, 15);
    CBoxSign = new QComboBox(page);
    CBoxSign->setObjectName(QStringLiteral("CBoxSign"));
    CBoxSign->setGeometry(63, 11, 145, 20);
    for (const signs::Set &s : signs::sets())
        CBoxSign->addItem(s.caption);
    auto *label3 = new QLabel(QStringLiteral("双击符号单元格选中"), page);
    label3->move(248, 14);
    PanelSign = new QLabel(page);
    PanelSign->setObjectName(QStringLiteral("PanelSign"));
    PanelSign->setGeometry(376, 0, 49, 41);
    PanelSign->setAlignment(Qt::AlignCenter);
    PanelSign->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    PanelSign->setAutoFillBackground(true);
    PanelSign->setFont(pixelFont(QStringLiteral("黑体"), 35, true));
    PanelSign->setStyleSheet(QStringLiteral("QLabel { background: white; color: blue; }"));

    GridSign = new QTableWidget(signs::Rows, signs::Columns, page);
    GridSign->setObjectName(QStringLiteral("GridSign"));
    GridSign->setGeometry(4, 43, 421, 264);
    GridSign->horizontalHeader()->hide();
    GridSign->verticalHeader()->hide();
    GridSign->horizontalHeader()->setMinimumSectionSize(1);
    GridSign->verticalHeader()->setMinimumSectionSize(1);
    GridSign->horizontalHeader()->setDefaultSectionSize(25);
    GridSign->verticalHeader()->setDefaultSectionSize(25);
    GridSign->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    GridSign->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    GridSign->setShowGrid(true);
    GridSign->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridSign->setSelectionMode(QAbstractItemView::SingleSelection);
    GridSign->setFont(pixelFont(QStringLiteral("宋体"), 19));
    GridSign->setItemDelegate(new SignCellDelegate(GridSign));
    for (int r = 0; r < signs::Rows; ++r)
        for (int c = 0; c < signs::Columns; ++c)
            GridSign->setItem(r, c, new QTableWidgetItem);

    auto *label2 = new QLabel(QStringLiteral("插入内容："), this);
    label2->move(8, 362);
    TxtInsSign = new QLineEdit(this);
    TxtInsSign->setObjectName(QStringLiteral("TxtInsSign"));
    TxtInsSign->setGeometry(67, 356, 153, 24);
    TxtInsSign->setFont(pixelFont(QStringLiteral("宋体"), 16));
    BtnInsert = new QPushButton(QStringLiteral("插入(&I)"), this);
    BtnInsert->setObjectName(QStringLiteral("BtnInsert"));
    BtnInsert->setGeometry(298, 357, 70, 22);
    BtnInsert->setAutoDefault(false);
    BtnClose = new QPushButton(QStringLiteral("关闭"), this);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    BtnClose->setGeometry(374, 357, 70, 22);
    BtnClose->setAutoDefault(false);

    connect(CBoxSign, &QComboBox::activated, this, &TFrmSign::showSignSet);
    connect(GridSign, &QTableWidget::currentCellChanged, this,
            [this](int row, int column) { previewCell(row, column); });
    connect(GridSign, &QTableWidget::cellDoubleClicked, this, [this] { addCellSign(); });
    connect(BtnInsert, &QPushButton::clicked, this, &TFrmSign::insertSign);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::close);

    // FormCreate: the first set.
    CBoxSign->setCurrentIndex(0);
    loadSet(0);

    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

TFrmSign::~TFrmSign() = default;

TFrmSign *TFrmSign::documentWindow() { return documentSlot(); }

TFrmSign *TFrmSign::showForDocument(Deliver deliver, QWidget *parent)
{
    if (TFrmSign *w = documentSlot()) {
        // The project window it was made for may have gone since.
        w->setDeliver(std::move(deliver));
        w->showNormal();
        w->raise();
        w->activateWindow();
        return w;
    }
    auto *w = new TFrmSign(1, std::move(deliver), parent);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setModal(false);
    documentSlot() = w;
    w->show();
    return w;
}

void TFrmSign::runForNames(Deliver deliver, QWidget *parent)
{
    TFrmSign w(0, std::move(deliver), parent);
    w.exec();
}

void TFrmSign::loadSet(int index)
{
    if (index < 0 || size_t(index) >= signs::sets().size())
        return;
    if (!QFileInfo(signs::filePath()).isFile())
        return;
    const QStringList items = signs::items(signs::sets()[size_t(index)]);
    for (int r = 0; r < signs::Rows; ++r)
        for (int c = 0; c < signs::Columns; ++c)
            GridSign->item(r, c)->setText(QString());
    for (int k = 0; k < items.size() && k < signs::MaxItems; ++k)
        GridSign->item(k / signs::Columns, k % signs::Columns)->setText(items[k]);
}

QString TFrmSign::cellText(int row, int column) const
{
    const QTableWidgetItem *item = GridSign->item(row, column);
    return item ? item->text() : QString();
}

QString TFrmSign::previewText() const { return PanelSign->text(); }

void TFrmSign::showSignSet(int index) { loadSet(index); }

void TFrmSign::previewCell(int row, int column)
{
    if (row >= 0 && column >= 0)
        PanelSign->setText(cellText(row, column));
}

void TFrmSign::addCellSign()
{
    const int row = GridSign->currentRow();
    const int column = GridSign->currentColumn();
    if (row < 0 || column < 0)
        return;
    TxtInsSign->insert(cellText(row, column));
}

void TFrmSign::insertSign()
{
    const QString text = TxtInsSign->text();
    bool blank = true;
    for (QChar c : text)
        if (c.unicode() > 32)
            blank = false;
    if (blank) {
        prompter().information(signs::EmptyInsertMessage);
        return;
    }
    if (m_deliver)
        m_deliver(text);
    close();
}

void TFrmSign::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    PanelSign->setText(cellText(0, 0));
}

} // namespace cf
