#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace cf {

// The modal name box: a prompt over a multi-line text area, laid out from the
// metrics of 宋体 9 pt so it keeps its proportions on every screen. Return
// confirms it: a name is typed on one line (pasted lines stay as pasted).
class InputTextBoxDialog : public QDialog
{
    Q_OBJECT
public:
    InputTextBoxDialog(const QString &caption, const QString &prompt, const QString &text, QWidget *parent = nullptr);

    // The text area's content, every line followed by CR LF.
    QString text() const;
    static QString withCrLf(const QString &plain);

    QLabel *label() const { return m_label; }
    QPlainTextEdit *edit() const { return m_edit; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_label;
    QPlainTextEdit *m_edit;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};

// Shows the box; true when confirmed, and text then holds its content.
bool InputTextBox(const QString &caption, const QString &prompt, QString &text, QWidget *parent = nullptr);

} // namespace cf
