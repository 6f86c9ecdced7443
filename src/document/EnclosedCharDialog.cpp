#include "document/EnclosedCharDialog.h"

#include <QDialogButtonBox>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace cf {

namespace {

// Built from Unicode's own <circle> decompositions, so every circled form the
// character database knows is found without a hand-written table.
const QHash<QString, QString> &circledForms()
{
    static const QHash<QString, QString> forms = [] {
        QHash<QString, QString> map;
        const std::pair<char32_t, char32_t> blocks[] = {{0x2460, 0x24FF}, {0x3200, 0x32FF}};
        for (const auto &[first, last] : blocks) {
            for (char32_t c = first; c <= last; ++c) {
                if (QChar::decompositionTag(c) != QChar::Circle)
                    continue;
                const QString base = QChar::decomposition(c);
                if (!map.contains(base))
                    map.insert(base, QString::fromUcs4(&c, 1));
            }
        }
        return map;
    }();
    return forms;
}

} // namespace

QString enclosedForm(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    if (trimmed.size() == 1 && QChar::decompositionTag(trimmed[0].unicode()) == QChar::Circle)
        return trimmed; // already circled
    // Full-width digits and letters count as their plain forms.
    return circledForms().value(trimmed.normalized(QString::NormalizationForm_KC));
}

EnclosedCharDialog::EnclosedCharDialog(const QString &selection, QWidget *parent)
    : QDialog(parent)
    , m_text(selection)
    , m_circled(enclosedForm(selection))
{
    setWindowTitle(QStringLiteral("带圈文字"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("文字：%1").arg(selection), this));
    m_circledButton = new QRadioButton(QStringLiteral("圈号(&C)"), this);
    m_borderButton = new QRadioButton(QStringLiteral("外框(&B)"), this);
    layout->addWidget(m_circledButton);
    layout->addWidget(m_borderButton);
    m_preview = new QLabel(this);
    QFont big = m_preview->font();
    big.setPointSizeF(big.pointSizeF() * 2.5);
    m_preview->setFont(big);
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setMinimumHeight(60);
    layout->addWidget(m_preview);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("确定(&O)"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    m_circledButton->setEnabled(!m_circled.isEmpty());
    (m_circled.isEmpty() ? m_borderButton : m_circledButton)->setChecked(true);
    connect(m_circledButton, &QRadioButton::toggled, this, &EnclosedCharDialog::updatePreview);
    updatePreview();
}

LibreOfficeHost::EncloseStyle EnclosedCharDialog::style() const
{
    return m_circledButton->isChecked() ? LibreOfficeHost::EncloseStyle::Circled
                                        : LibreOfficeHost::EncloseStyle::Border;
}

void EnclosedCharDialog::updatePreview()
{
    if (style() == LibreOfficeHost::EncloseStyle::Circled) {
        m_preview->setStyleSheet(QString());
        m_preview->setText(m_circled);
    } else {
        m_preview->setStyleSheet(QStringLiteral("QLabel { border: 1px solid black; padding: 2px; }"));
        m_preview->setText(m_text);
    }
}

} // namespace cf
