#include "project/TFrmCreateGrid.h"

#include "base/Error.h"
#include "base/Prompter.h"
#include "project/TableList.h"

#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTextCursor>

namespace cf {

namespace {

QPointer<TFrmCreateGrid> &instanceSlot()
{
    static QPointer<TFrmCreateGrid> dialog;
    return dialog;
}

std::function<void(TFrmCreateGrid &)> &pickerSlot()
{
    static std::function<void(TFrmCreateGrid &)> picker;
    return picker;
}

QPushButton *pictureButton(const QString &text, const QString &icon, QWidget *parent)
{
    auto *b = new QPushButton(QIcon(icon), text, parent);
    b->setAutoDefault(false);
    return b;
}

} // namespace

TFrmCreateGrid::TFrmCreateGrid(Mode mode, const QString &quickAddName, QWidget *parent)
    : QDialog(parent), m_mode(mode)
{
    setObjectName(QStringLiteral("TFrmCreateGrid"));
    setWindowTitle(mode == Mode::QuickAdd ? QuickAddCaption : Caption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, true);
    QFont f(QStringLiteral("宋体"));
    f.setPointSize(9);
    setFont(f);
    setFixedSize(379, 279);

    auto *label1 = new QLabel(QStringLiteral("请输入新建表格名称："), this);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->move(10, 10);
    BtnListOpen = pictureButton(QStringLiteral("导入"), QStringLiteral(":/buttons/list-open.svg"), this);
    BtnListOpen->setObjectName(QStringLiteral("BtnListOpen"));
    BtnListOpen->setGeometry(178, 3, 58, 23);
    BtnListSave = pictureButton(QStringLiteral("导出"), QStringLiteral(":/buttons/list-save.svg"), this);
    BtnListSave->setObjectName(QStringLiteral("BtnListSave"));
    BtnListSave->setGeometry(236, 3, 58, 23);
    BtnSign = pictureButton(QStringLiteral("特殊字符"), QStringLiteral(":/buttons/sign.svg"), this);
    BtnSign->setObjectName(QStringLiteral("BtnSign"));
    BtnSign->setGeometry(294, 3, 75, 23);

    MemoDocName = new QPlainTextEdit(this);
    MemoDocName->setObjectName(QStringLiteral("MemoDocName"));
    MemoDocName->setGeometry(10, 28, 359, 185);
    MemoDocName->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoDocName->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto *label2 = new QLabel(QStringLiteral("新建文档："), this);
    label2->setObjectName(QStringLiteral("Label2"));
    label2->move(8, 223);
    cxSpinPage = new QSpinBox(this);
    cxSpinPage->setObjectName(QStringLiteral("cxSpinPage"));
    cxSpinPage->setGeometry(68, 219, 35, 21);
    cxSpinPage->setMinimum(1);
    cxSpinPage->setMaximum(99999);
    cxSpinPage->setValue(1);
    // Only the arrows change it.
    m_spinEdit = cxSpinPage->findChild<QLineEdit *>();
    if (m_spinEdit) {
        m_spinEdit->setReadOnly(true);
        m_spinEdit->installEventFilter(this);
    }
    cxSpinPage->installEventFilter(this);
    auto *label3 = new QLabel(QStringLiteral("份"), this);
    label3->setObjectName(QStringLiteral("Label3"));
    label3->move(108, 223);
    auto *label4 = new QLabel(QStringLiteral("提示：批量新建多张表格，请用回车键分开"), this);
    label4->setObjectName(QStringLiteral("Label4"));
    label4->setStyleSheet(QStringLiteral("color: navy;"));
    label4->setGeometry(141, 223, 228, label4->sizeHint().height());

    auto *bevel = new QFrame(this);
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(10, 245, 359, 2);

    BtnOK = new QPushButton(QStringLiteral("确定(&O)"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setGeometry(215, 252, 75, 23);
    BtnOK->setAutoDefault(false);
    Button2 = new QPushButton(QStringLiteral("取消(&C)"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(294, 252, 75, 23);
    Button2->setAutoDefault(false);

    connect(MemoDocName, &QPlainTextEdit::textChanged, this, &TFrmCreateGrid::countNames);
    connect(cxSpinPage, &QSpinBox::valueChanged, this, &TFrmCreateGrid::fitNamesToCount);
    connect(BtnListOpen, &QPushButton::clicked, this, &TFrmCreateGrid::loadNameList);
    connect(BtnListSave, &QPushButton::clicked, this, &TFrmCreateGrid::saveNameList);
    connect(BtnSign, &QPushButton::clicked, this, &TFrmCreateGrid::pickSign);
    connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    if (mode == Mode::Template)
        setLines({QStringLiteral("第1份")});
    else if (!quickAddName.isNull())
        setLines({CopyPrefix + quickAddName});
    else
        countNames();

    // Centred on the screen, not on the window behind it.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    instanceSlot() = this;
}

TFrmCreateGrid::~TFrmCreateGrid()
{
    if (instanceSlot() == this)
        instanceSlot() = nullptr;
}

TFrmCreateGrid *TFrmCreateGrid::instance() { return instanceSlot(); }
void TFrmCreateGrid::setSignPicker(std::function<void(TFrmCreateGrid &)> picker) { pickerSlot() = std::move(picker); }

QStringList TFrmCreateGrid::lines() const
{
    return tablelist::splitLines(MemoDocName->toPlainText());
}

void TFrmCreateGrid::setLines(const QStringList &lines)
{
    // A blank last line needs its own line end, or it would not count.
    QString text = lines.join(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        text += QLatin1Char('\n');
    MemoDocName->setPlainText(text);
}

void TFrmCreateGrid::insertText(const QString &text)
{
    MemoDocName->textCursor().insertText(text);
}

void TFrmCreateGrid::countNames()
{
    m_spinByUser = false;
    const qsizetype count = lines().size();
    cxSpinPage->setValue(int(std::min<qsizetype>(count, cxSpinPage->maximum())));
    MemoDocName->setFocus(Qt::OtherFocusReason);
}

void TFrmCreateGrid::fitNamesToCount(int value)
{
    if (!m_spinByUser)
        return;
    QStringList list = lines();
    if (value > list.size() - 1) {
        if (m_mode == Mode::Template)
            list << QStringLiteral("第%1份").arg(value);
        else if (!list.isEmpty())
            list << list.first();
        else
            return;
    } else if (!list.isEmpty()) {
        list.removeLast();
    } else {
        return;
    }
    setLines(list);
}

bool TFrmCreateGrid::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == cxSpinPage || (m_spinEdit && watched == m_spinEdit)) && event->type() == QEvent::MouseButtonPress)
        m_spinByUser = true;
    return QDialog::eventFilter(watched, event);
}

void TFrmCreateGrid::loadNameList()
{
    const QString path = prompter().openFileName(tablelist::OpenTitle, tablelist::Filter, tablelist::startFolder());
    if (path.isEmpty())
        return;
    // Read whole first: a file that fails leaves the list as it was.
    const QStringList list = tablelist::read(path);
    setLines(list);
}

void TFrmCreateGrid::saveNameList()
{
    const QString path = prompter().saveFileName(tablelist::SaveTitle, tablelist::Filter, tablelist::Suffix,
                                                 tablelist::startFolder());
    if (path.isEmpty())
        return;
    tablelist::write(path, lines());
}

void TFrmCreateGrid::pickSign()
{
    if (const auto &picker = pickerSlot())
        picker(*this);
}

bool TFrmCreateGrid::run(Mode mode, const QString &quickAddName, QWidget *parent, QStringList &names)
{
    TFrmCreateGrid dialog(mode, quickAddName, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    names = dialog.lines();
    return true;
}

} // namespace cf
