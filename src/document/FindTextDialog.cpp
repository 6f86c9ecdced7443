#include "document/FindTextDialog.h"

#include <com/sun/star/text/XTextViewCursor.hpp>
#include <com/sun/star/text/XTextViewCursorSupplier.hpp>
#include <com/sun/star/util/XSearchDescriptor.hpp>
#include <com/sun/star/util/XSearchable.hpp>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace cf {

using namespace cf::uno;
using css::uno::Reference;
using css::uno::UNO_QUERY_THROW;

bool findNextInDocument(const Reference<css::frame::XModel> &model, const QString &text, bool matchCase)
{
    if (text.isEmpty())
        return false;
    Reference<css::util::XSearchable> searchable(model, UNO_QUERY_THROW);
    Reference<css::util::XSearchDescriptor> what = searchable->createSearchDescriptor();
    what->setSearchString(ou(text));
    setProp(propsOf(what), "SearchCaseSensitive", matchCase);
    Reference<css::text::XTextViewCursor> cursor
        = Reference<css::text::XTextViewCursorSupplier>(model->getCurrentController(), UNO_QUERY_THROW)->getViewCursor();
    Reference<css::text::XTextRange> found(
        searchable->findNext(Reference<css::uno::XInterface>(cursor->getEnd(), UNO_QUERY_THROW), what), css::uno::UNO_QUERY);
    if (!found.is())
        found.set(searchable->findFirst(what), css::uno::UNO_QUERY);
    if (!found.is())
        return false;
    cursor->gotoRange(found->getStart(), false);
    cursor->gotoRange(found->getEnd(), true);
    return true;
}

FindTextDialog::FindTextDialog(Finder finder, QWidget *parent)
    : QDialog(parent)
    , m_finder(std::move(finder))
{
    setWindowTitle(QStringLiteral("查找"));
    m_text = new QLineEdit(this);
    m_text->setMinimumWidth(280);
    m_matchCase = new QCheckBox(QStringLiteral("区分大小写(&C)"), this);
    m_result = new QLabel(this);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("查找内容(&N)："), m_text);
    form->addRow(QString(), m_matchCase);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *next = buttons->addButton(QStringLiteral("查找下一个(&F)"), QDialogButtonBox::ActionRole);
    next->setDefault(true);
    buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    connect(next, &QPushButton::clicked, this, &FindTextDialog::findNext);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_result);
    layout->addWidget(buttons);
}

void FindTextDialog::findNext()
{
    const QString text = m_text->text();
    if (text.isEmpty()) {
        m_result->setText(QStringLiteral("请输入要查找的内容。"));
        return;
    }
    m_result->setText(m_finder(text, m_matchCase->isChecked())
                          ? QString()
                          : QStringLiteral("文档中没有找到“%1”。").arg(text));
}

} // namespace cf
