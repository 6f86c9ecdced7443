#include "records/TFrmGcInfo.h"

#include "base/Prompter.h"
#include "base/Texts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace cf {

namespace {
// Only the value column takes an editor.
class ValueDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.column() != TFrmGcInfo::ColValue)
            return nullptr;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
    // Grid lines in both directions.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(option.palette.color(QPalette::Mid));
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }
};
} // namespace

TFrmGcInfo::TFrmGcInfo(ProjectSession &session, QWidget *parent)
    : QDialog(parent), m_info(session)
{
    setObjectName(QStringLiteral("TFrmGcInfo"));
    setWindowTitle(QStringLiteral("工程概况"));
    setFixedSize(562, 476);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    auto *layout = new QVBoxLayout(this);
    auto *header = new QWidget(this);
    header->setAutoFillBackground(true);
    QPalette hp = header->palette();
    hp.setColor(QPalette::Window, Qt::white);
    header->setPalette(hp);
    auto *headerLayout = new QHBoxLayout(header);
    auto *icon = new QLabel(header);
    icon->setPixmap(style()->standardIcon(QStyle::SP_FileDialogInfoView).pixmap(32, 32));
    auto *memo = new QLabel(QStringLiteral("请在此处输入工程概况。"), header);
    memo->setObjectName(QStringLiteral("LblMemo"));
    headerLayout->addWidget(icon);
    headerLayout->addWidget(memo, 1);
    layout->addWidget(header);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("cxTreeGcInfo"));
    m_tree->setColumnCount(4);
    m_tree->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("名称"), QStringLiteral("内容"), QStringLiteral("实时刷新")});
    m_tree->setRootIsDecorated(false);
    m_tree->setItemsExpandable(false);
    m_tree->setUniformRowHeights(true);
    m_tree->setColumnHidden(ColId, true);
    m_tree->setItemDelegate(new ValueDelegate(m_tree));
    m_tree->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_tree->header()->setDefaultAlignment(Qt::AlignCenter);
    // The columns fill the width in the proportions 70 : 230 : 40.
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(ColName, QHeaderView::Fixed);
    m_tree->header()->setSectionResizeMode(ColValue, QHeaderView::Stretch);
    m_tree->header()->setSectionResizeMode(ColRef, QHeaderView::Fixed);
    m_tree->setColumnWidth(ColName, 70 * 3 / 2);
    m_tree->setColumnWidth(ColRef, 40 * 3 / 2);
    layout->addWidget(m_tree, 1);

    auto *buttons = new QHBoxLayout;
    m_load = new QPushButton(QStringLiteral("导入"), this);
    m_load->setObjectName(QStringLiteral("BtnLoadInfo"));
    m_load->setFlat(true);
    m_ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    m_ok->setObjectName(QStringLiteral("BtnOK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    m_cancel->setObjectName(QStringLiteral("BtnCancel"));
    buttons->addWidget(m_load);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &TFrmGcInfo::storeInfo);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_load, &QPushButton::clicked, this, &TFrmGcInfo::loadInfoFile);

    m_info.load();
    fill();

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFrmGcInfo::run(ProjectSession &session, QWidget *parent)
{
    TFrmGcInfo dialog(session, parent);
    dialog.exec();
}

void TFrmGcInfo::fill()
{
    m_tree->clear();
    const QColor tip = QToolTip::palette().color(QPalette::ToolTipBase);
    for (const GcInfoItem &item : m_info.items) {
        auto *node = new QTreeWidgetItem(m_tree);
        node->setText(ColId, item.id);
        node->setText(ColName, item.name);
        node->setText(ColValue, item.value);
        node->setBackground(ColValue, tip);
        node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
        node->setCheckState(ColRef, item.refFlag == QLatin1String("-1") ? Qt::Checked : Qt::Unchecked);
    }
}

void TFrmGcInfo::takeEdits()
{
    for (int i = 0; i < m_tree->topLevelItemCount() && size_t(i) < m_info.items.size(); ++i) {
        const QTreeWidgetItem *node = m_tree->topLevelItem(i);
        GcInfoItem &item = m_info.items[size_t(i)];
        item.value = node->text(ColValue);
        item.refFlag = node->checkState(ColRef) == Qt::Checked ? QStringLiteral("-1") : QStringLiteral("0");
    }
}

void TFrmGcInfo::storeInfo()
{
    if (QWidget *editor = m_tree->focusWidget(); editor && editor != m_tree)
        m_tree->setFocus(); // commits the cell being edited
    takeEdits();
    hide();
    try {
        m_info.save();
    } catch (...) {
        // Nothing typed is lost: the dialog comes back as it was.
        show();
        throw;
    }
    accept();
}

void TFrmGcInfo::loadInfoFile()
{
    const QString path = prompter().openFileName(QStringLiteral("请选择要导入的工程文件"),
                                                 texts::ProjectFileFilter, QString());
    if (path.isEmpty())
        return;
    takeEdits();
    m_info.loadFrom(path);
    fill();
    prompter().information(GcInfo::ImportedMessage);
}

} // namespace cf
