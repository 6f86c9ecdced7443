#include "shell/About.h"

#include "base/Settings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSvgRenderer>
#include <QVBoxLayout>

namespace cf {

namespace {
class Picture : public QWidget
{
public:
    using QWidget::QWidget;
    QSize sizeHint() const override { return {120, 260}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QSvgRenderer(QStringLiteral(":/pictures/about.svg")).render(&p, rect());
    }
};
} // namespace

TAboutBox::TAboutBox(QWidget *parent, const QString &officeVersion)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TAboutBox"));
    setWindowTitle(QStringLiteral("关于"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *picture = new Picture(this);
    picture->setFixedSize(120, 260);
    auto *product = new QLabel(QStringLiteral("澄枫工程资料软件(Word版) 2011"), this);
    QFont big = product->font();
    big.setPixelSize(16);
    big.setBold(true);
    product->setFont(big);
    auto *info = new QPlainTextEdit(this);
    info->setReadOnly(true);
    info->setPlainText(QStringLiteral("名  称：澄枫工程资料软件(Word版) 2011\n版  本：%1\n文字处理：%2")
                           .arg(QStringLiteral(CF_VERSION),
                                officeVersion.isEmpty() ? QStringLiteral("未找到 LibreOffice") : officeVersion));
    info->setFixedHeight(72);
    const QString page = AppSettings::current().HomePage;
    auto *homePage = new QLabel(QStringLiteral("软件主页：<a href=\"%1\">%2</a>").arg(page.toHtmlEscaped(), page.toHtmlEscaped()), this);
    homePage->setObjectName(QStringLiteral("LblHomePage"));
    homePage->setTextFormat(Qt::RichText);
    homePage->setOpenExternalLinks(true);
    auto *notice = new QLabel(QStringLiteral("本软件受著作权法保护。\n"
                                             "未经许可，不得复制、传播或出售本软件的全部或部分。\n"
                                             "工程资料的内容由使用者负责。"),
                              this);
    auto *close = new QPushButton(QStringLiteral("关闭(&C)"), this);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto *right = new QVBoxLayout;
    right->addWidget(product);
    right->addSpacing(12);
    right->addWidget(new QLabel(QStringLiteral("产品信息："), this));
    right->addWidget(info);
    right->addWidget(homePage);
    right->addSpacing(12);
    right->addWidget(notice);
    right->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    right->addLayout(buttons);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(picture);
    layout->addLayout(right, 1);
    setFixedSize(sizeHint());
}

} // namespace cf
