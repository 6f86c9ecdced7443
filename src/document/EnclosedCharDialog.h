#pragma once

#include "document/LibreOfficeHost.h"

#include <QDialog>
#include <QString>

class QLabel;
class QRadioButton;

namespace cf {

// The circled character Unicode has for text (a digit or number 0..50, a Latin
// letter, the CJK characters of the circled ideograph blocks, a katakana), or
// an empty string when there is none.
QString enclosedForm(const QString &text);

// "带圈文字": the selected character with a choice between its circled form
// (when Unicode has one) and a border drawn around it.
class EnclosedCharDialog : public QDialog
{
    Q_OBJECT
public:
    explicit EnclosedCharDialog(const QString &selection, QWidget *parent = nullptr);
    LibreOfficeHost::EncloseStyle style() const;

private:
    void updatePreview();

    QString m_text;
    QString m_circled;
    QRadioButton *m_circledButton;
    QRadioButton *m_borderButton;
    QLabel *m_preview;
};

} // namespace cf
