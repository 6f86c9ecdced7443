#include "environment/TFrmEnvironment.h"

#include "base/Error.h"
#include "base/Prompter.h"
#include "document/LibreOfficeHost.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

namespace cf {

namespace {

QLabel *label(QWidget *parent, int x, int y, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->move(x, y);
    l->adjustSize();
    return l;
}

// A caption with a rule beside it, to the page's right edge.
void titled(QWidget *page, int x, int y, const QString &text, int right, const QColor &color = QColor())
{
    QLabel *l = label(page, x, y, text);
    if (color.isValid())
        l->setStyleSheet(QStringLiteral("color: %1").arg(color.name()));
    auto *rule = new QFrame(page);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    const int left = x + l->width() + 6;
    rule->setGeometry(left, y + l->height() / 2 - 1, qMax(10, right - left), 3);
}

// How the special character must look: drawn, so that it does not depend on any font.
QPixmap signPicture()
{
    QPixmap p(40, 40);
    p.fill(Qt::white);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    g.drawPolyline(QPolygonF({QPointF(6, 22), QPointF(10, 19), QPointF(17, 33), QPointF(26, 5), QPointF(36, 5)}));
    g.setPen(Qt::black);
    g.setBrush(Qt::NoBrush);
    g.drawRect(0, 0, 39, 39);
    return p;
}

} // namespace

TFrmEnvironment::TFrmEnvironment(OfficeProcess *office, QWidget *parent) : QDialog(parent)
{
    build(Environment::systemRows(Environment::osText(), Environment::cpuText(), Environment::displayText(),
                                  Environment::memory()),
          Environment::office(office));
}

TFrmEnvironment::TFrmEnvironment(const QList<Environment::Row> &system, const Environment::Office &office,
                                 QWidget *parent)
    : QDialog(parent)
{
    build(system, office);
}

void TFrmEnvironment::execModal(QWidget *parent)
{
    TFrmEnvironment window(LibreOfficeHost::sharedOffice(), parent);
    window.exec();
}

void TFrmEnvironment::build(const QList<Environment::Row> &system, const Environment::Office &office)
{
    setObjectName(QStringLiteral("FrmEnvironment"));
    setWindowTitle(QStringLiteral("平台工作环境"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(12);
    setFont(f);
    setFixedSize(449, 393);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->setGeometry(4, 4, 441, 350);

    // 系统信息
    auto *info = new QWidget;
    info->setObjectName(QStringLiteral("TabSystem"));
    PageControl->addTab(info, QStringLiteral("系统信息"));
    titled(info, 10, 12, QStringLiteral("平台工作计算机信息"), 425, QColor(0, 0, 128));
    QLabel **values[] = {&LblOS, &LblCPU, &LblDisplay, &LblTotalPhys, &LblAvailPhys, &LblTotalPageFile,
                         &LblAvailPageFile, &LblTotalVirtual, &LblAvailVirtual, &LblMemoryLoad};
    const char *names[] = {"LblOS", "LblCPU", "LblDisplay", "LblTotalPhys", "LblAvailPhys", "LblTotalPageFile",
                           "LblAvailPageFile", "LblTotalVirtual", "LblAvailVirtual", "LblMemoryLoad"};
    for (int i = 0; i < 10 && i < system.size(); ++i) {
        const int y = 40 + 25 * i;
        label(info, 20, y, system[i].name);
        QLabel *v = label(info, 117, y, system[i].value);
        v->setObjectName(QString::fromLatin1(names[i]));
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        v->setFixedWidth(425 - 117);
        v->setToolTip(system[i].value);
        *values[i] = v;
    }

    // 修复工作环境
    auto *repair = new QWidget;
    repair->setObjectName(QStringLiteral("TabRepair"));
    PageControl->addTab(repair, QStringLiteral("修复工作环境"));
    titled(repair, 15, 6, QStringLiteral("Office版本"), 425);
    label(repair, 66, 27, QStringLiteral("名称：") + office.name)->setObjectName(QStringLiteral("Label4"));
    LblVer = label(repair, 66, 56, Environment::officeVersionText(office));
    LblVer->setObjectName(QStringLiteral("LblVer"));
    LblState = label(repair, 66, 83, Environment::officeStateText(office));
    LblState->setObjectName(QStringLiteral("LblState"));
    titled(repair, 15, 117, QStringLiteral("特殊符号"), 425);

    Label17 = new QLabel(Environment::signCharacter(), repair);
    Label17->setObjectName(QStringLiteral("Label17"));
    QFont sign(Environment::formFontFamily());
    sign.setPixelSize(35);
    Label17->setFont(sign);
    Label17->setAlignment(Qt::AlignCenter);
    Label17->setFrameShape(QFrame::Box);
    Label17->setGeometry(66, 146, 40, 40);
    label(repair, 82, 190, QStringLiteral("A"));
    auto *image = new QLabel(repair);
    image->setObjectName(QStringLiteral("Image1"));
    image->setPixmap(signPicture());
    image->setGeometry(129, 146, 40, 40);
    label(repair, 145, 190, QStringLiteral("B"));
    label(repair, 186, 168, QStringLiteral("您所看到的A和B相同吗?"));
    label(repair, 66, 221, QStringLiteral("如果不相同或A为空白,则\"特殊字符\"未安装"));

    BtnInstallSign = new QPushButton(QStringLiteral("重新安装"), repair);
    BtnInstallSign->setObjectName(QStringLiteral("BtnInstallSign"));
    BtnInstallSign->setFlat(true);
    BtnInstallSign->setToolTip(QStringLiteral("软件将重新安装\"特殊字符\""));
    BtnInstallSign->setGeometry(318, 164, 80, 22);
    BtnInstallSign->setAutoDefault(false);
    connect(BtnInstallSign, &QPushButton::clicked, this, &TFrmEnvironment::reinstallFonts);

    auto *memo = new QPlainTextEdit(repair);
    memo->setObjectName(QStringLiteral("MemoReg"));
    memo->setReadOnly(true);
    memo->setGeometry(2, 250, 420, 73);
    QPalette pal = memo->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::ToolTipBase));
    pal.setColor(QPalette::Text, pal.color(QPalette::ToolTipText));
    memo->setPalette(pal);
    memo->setPlainText(QStringLiteral("1：如果显示未安装Office,请先安装\"LibreOffice\"软件\n\n\n\n"
                                      "2：如果A和B不相同或A为空白,说明\"特殊字符\"未安装,请点击\"重新安装\"\n"));

    BtnCancel = new QPushButton(QStringLiteral("关闭(&C)"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnCancel->setGeometry(449 - 8 - 75, 393 - 8 - 25, 75, 25);
    BtnCancel->setDefault(true);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmEnvironment::reinstallFonts()
{
    prompter().information(Environment::reinstallFontMapping());
}

} // namespace cf
