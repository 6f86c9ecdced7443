#include "shell/UpdateLog.h"

#include "base/Prompter.h"

#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

namespace cf {

QList<PrintedLine> notesPrintLayout(int lineCount)
{
    QList<PrintedLine> out;
    int page = 0, y = TFrmUpdateLog::LineStep;
    for (int i = 0; i < lineCount; ++i) {
        out.append({page, y});
        y += TFrmUpdateLog::LineStep;
        if (y > TFrmUpdateLog::PageBottom) {
            ++page;
            y = TFrmUpdateLog::LineStep;
        }
    }
    return out;
}

TFrmUpdateLog::TFrmUpdateLog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrmUpdateLog"));
    setWindowTitle(QStringLiteral("更新日志"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *band = new QWidget(this);
    band->setAutoFillBackground(true);
    QPalette pal = band->palette();
    pal.setColor(QPalette::Window, Qt::white);
    band->setPalette(pal);
    auto *picture = new QLabel(band);
    picture->setPixmap(QIcon(QStringLiteral(":/toolbar/info.svg")).pixmap(32, 32));
    auto *heading = new QLabel(QStringLiteral("此处集中对每次软件更新说明。"), band);
    auto *bandLayout = new QHBoxLayout(band);
    bandLayout->addWidget(picture);
    bandLayout->addWidget(heading, 1);

    MemoLog = new QPlainTextEdit(this);
    MemoLog->setObjectName(QStringLiteral("MemoLog"));
    MemoLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFile notesFile(QStringLiteral(":/notes/UpdateLog.txt"));
    if (notesFile.open(QIODevice::ReadOnly))
        MemoLog->setPlainText(QString::fromUtf8(notesFile.readAll()));

    auto *print = new QPushButton(QStringLiteral("打印(&P)"), this);
    auto *close = new QPushButton(QStringLiteral("关闭(&C)"), this);
    close->setDefault(true);
    connect(print, &QPushButton::clicked, this, &TFrmUpdateLog::printLog);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(print);
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(band);
    layout->addWidget(MemoLog, 1);
    layout->addLayout(buttons);
    resize(620, 440);
    setFixedSize(size());
}

void TFrmUpdateLog::printLog()
{
    if (QPrinterInfo::defaultPrinter().isNull()) {
        prompter().information(QStringLiteral("没有可用的打印机。"));
        return;
    }
    QPrinter printer(QPrinterInfo::defaultPrinter());
    // 300 dots an inch: a step of 60 is a comfortable 5 mm line.
    printer.setResolution(300);
    printer.setDocName(windowTitle());
    QPainter painter;
    if (!painter.begin(&printer)) {
        prompter().information(QStringLiteral("无法开始打印。"));
        return;
    }
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(40);
    painter.setFont(f);
    const QStringList lines = MemoLog->toPlainText().split(QLatin1Char('\n'));
    const QList<PrintedLine> places = notesPrintLayout(int(lines.size()));
    int page = 0;
    for (int i = 0; i < lines.size(); ++i) {
        // A page starts only for a line that goes on it: no blank last page.
        if (places[i].page != page) {
            printer.newPage();
            page = places[i].page;
        }
        painter.drawText(LeftX, places[i].y, lines[i]);
    }
    painter.end();
}

} // namespace cf
