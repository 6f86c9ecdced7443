#include "capture/TFrmCutImage.h"

#include "base/Error.h"
#include "base/Prompter.h"
#include "base/WorkDir.h"
#include "capture/Capture.h"
#include "document/DocumentHost.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QStandardPaths>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace cf {

namespace {
const QString EmptySelection = QStringLiteral("所选区域的宽度或高度为零，没有截取到图片。");
}

TFrmCutImage::TFrmCutImage(const QImage &cutOut, std::function<DocumentHost *()> host, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                          | Qt::WindowStaysOnTopHint),
      m_cutOut(cutOut), m_host(std::move(host))
{
    setObjectName(QStringLiteral("FrmCutImage"));
    setWindowTitle(QStringLiteral("捕捉图片"));
    resize(575, 487);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xab, 0xab, 0xab)); // the application-workspace grey
    setPalette(pal);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    toolBar = new QToolBar(QStringLiteral("工具栏"), this);
    toolBar->setObjectName(QStringLiteral("工具栏"));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolBar->setAutoFillBackground(true);
    toolBar->setPalette(QDialog::style()->standardPalette());
    auto add = [&](const QString &name, const QString &text, QStyle::StandardPixmap icon, void (TFrmCutImage::*f)()) {
        QAction *a = toolBar->addAction(style()->standardIcon(icon), text);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, f);
    };
    add(QStringLiteral("dxBarAfreshCut"), QStringLiteral("重新捕捉"), QStyle::SP_BrowserReload,
        &TFrmCutImage::cutAgain);
    add(QStringLiteral("dxBarAsSave"), QStringLiteral("另存为.."), QStyle::SP_DialogSaveButton,
        &TFrmCutImage::saveImageAs);
    add(QStringLiteral("dxBarSaveExit"), QStringLiteral("保存退出"), QStyle::SP_DialogApplyButton,
        &TFrmCutImage::insertAndClose);
    layout->addWidget(toolBar);

    auto *area = new QScrollArea(this);
    area->setFrameShape(QFrame::NoFrame);
    area->setAlignment(Qt::AlignCenter);
    area->setBackgroundRole(QPalette::Window);
    DrawPicture = new QLabel;
    DrawPicture->setObjectName(QStringLiteral("DrawPicture"));
    DrawPicture->setPixmap(QPixmap::fromImage(m_cutOut));
    DrawPicture->adjustSize();
    area->setWidget(DrawPicture);
    layout->addWidget(area, 1);
}

TFrmCutImage::~TFrmCutImage() = default;

QString TFrmCutImage::temporaryPicture()
{
    return WorkDir::path() + QStringLiteral("CutImages.png");
}

void TFrmCutImage::cutAgain()
{
    hide();
    emit afreshCut();
    reject();
}

void TFrmCutImage::saveImageAs()
{
    if (m_cutOut.isNull()) {
        prompter().information(EmptySelection);
        return;
    }
    const QString start = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const QString path = prompter().saveFileName(QStringLiteral("保存图片"), capture::saveFilter(), QStringLiteral("jpg"),
                                                 start.isEmpty() || !QDir(start).exists() ? QDir::homePath() : start);
    if (path.isEmpty())
        return;
    capture::saveImage(m_cutOut, path);
}

void TFrmCutImage::insertAndClose()
{
    DocumentHost *host = m_host ? m_host() : nullptr;
    if (host && host->HasDocument()) {
        if (m_cutOut.isNull()) {
            prompter().information(EmptySelection);
        } else {
            WorkDir::create();
            const QString file = temporaryPicture();
            capture::saveImage(m_cutOut, file);
            host->AddInlinePicture(file);
            host->ActivateDocument();
        }
    }
    accept();
}

void TFrmCutImage::done(int result)
{
    QFile::remove(temporaryPicture());
    QDialog::done(result);
}

} // namespace cf
