#include "shell/InputTextBox.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include <cmath>

namespace cf {

namespace {
int scaled(double factor, int unit, int divisor) { return int(std::lround(factor * unit / divisor)); }
} // namespace

InputTextBoxDialog::InputTextBoxDialog(const QString &caption, const QString &prompt, const QString &text,
                                       QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("InputTextBox"));
    setWindowTitle(caption);
    QFont font(QStringLiteral("宋体"), 9);
    font.setStyleHint(QFont::AnyStyle);
    setFont(font);
    // Average character width and text height of that font.
    const QFontMetrics metrics(font);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const int w = metrics.horizontalAdvance(letters) / 52;
    const int h = metrics.height();

    const int left = scaled(8, w, 4);
    const int areaWidth = scaled(184, w, 4);
    m_label = new QLabel(prompt, this);
    m_label->setWordWrap(true);
    const int labelWidth = std::min(areaWidth, m_label->sizeHint().width());
    m_label->setGeometry(left, scaled(8, h, 8), labelWidth, m_label->heightForWidth(labelWidth));

    m_edit = new QPlainTextEdit(text, this);
    m_edit->installEventFilter(this);
    m_edit->setGeometry(left, m_label->geometry().bottom() + 1 + 5, areaWidth, 160);
    m_edit->selectAll();
    m_edit->setFocus();

    const int buttonTop = m_edit->geometry().bottom() + 1 + 10;
    const int buttonWidth = scaled(50, w, 4);
    const int buttonHeight = scaled(14, h, 8);
    m_ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    m_ok->setGeometry(scaled(90, w, 4), buttonTop, buttonWidth, buttonHeight);
    m_ok->setDefault(true);
    m_ok->setAutoDefault(false);
    m_cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    m_cancel->setGeometry(scaled(143, w, 4), buttonTop, buttonWidth, buttonHeight);
    m_cancel->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    setFixedSize(scaled(200, w, 4), buttonTop + buttonHeight + 10);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

bool InputTextBoxDialog::eventFilter(QObject *watched, QEvent *event)
{
    // A name is one line: Return confirms, as 确定 does, instead of breaking it.
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QString InputTextBoxDialog::withCrLf(const QString &plain)
{
    if (plain.isEmpty())
        return {};
    QStringList lines = plain.split(QLatin1Char('\n'));
    // A final line break ends the last line; it makes no line of its own.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    QString out;
    for (const QString &line : lines)
        out += line + QStringLiteral("\r\n");
    return out;
}

QString InputTextBoxDialog::text() const { return withCrLf(m_edit->toPlainText()); }

bool InputTextBox(const QString &caption, const QString &prompt, QString &text, QWidget *parent)
{
    InputTextBoxDialog box(caption, prompt, text, parent);
    if (box.exec() != QDialog::Accepted)
        return false;
    text = box.text();
    return true;
}

} // namespace cf
