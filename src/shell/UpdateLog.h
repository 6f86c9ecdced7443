#pragma once

#include <QDialog>
#include <QList>
#include <QPoint>

class QPlainTextEdit;

namespace cf {

// Where each line of the notes goes when printed, in printer units: the first
// line at y 60, then 60 further down each, a new page once y passes 2910.
struct PrintedLine
{
    int page; // 0-based
    int y;
};
QList<PrintedLine> notesPrintLayout(int lineCount);

// The update notes window.
class TFrmUpdateLog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int LeftX = 80;
    static constexpr int LineStep = 60;
    static constexpr int PageBottom = 2910;

    explicit TFrmUpdateLog(QWidget *parent = nullptr);

    QPlainTextEdit *notes() const { return MemoLog; }
    // 打印(&P): the lines on the default printer.
    void printLog();

private:
    QPlainTextEdit *MemoLog = nullptr;
};

} // namespace cf
