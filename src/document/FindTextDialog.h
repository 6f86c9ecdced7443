#pragma once

#include "document/UnoSupport.h"

#include <com/sun/star/frame/XModel.hpp>

#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace cf {

// Selects the next place after the selection where text occurs in the
// document (from the start again after the last); false when nowhere.
bool findNextInDocument(const css::uno::Reference<css::frame::XModel> &model, const QString &text,
                        bool matchCase);

// "查找": the word processor's find, in our window (the office's own find
// belongs to the chrome the embedded document does not show).
class FindTextDialog : public QDialog
{
    Q_OBJECT
public:
    using Finder = std::function<bool(const QString &text, bool matchCase)>;
    FindTextDialog(Finder finder, QWidget *parent = nullptr);

private:
    void findNext();

    Finder m_finder;
    QLineEdit *m_text;
    QCheckBox *m_matchCase;
    QLabel *m_result;
};

} // namespace cf
