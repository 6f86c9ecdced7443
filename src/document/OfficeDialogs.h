#pragma once

#include "document/UnoSupport.h"

#include <com/sun/star/awt/XExtendedToolkit.hpp>

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace cf {

class OfficeProcess;

// The office's dialogs (page set-up, print, font, ...) are modal over our
// window: while one is open our window takes no input, so nothing it does
// (another record, closing the project) can pull the document from under it.
// The office tells of each of its windows opening and closing.
class OfficeDialogs : public QObject
{
    Q_OBJECT
public:
    explicit OfficeDialogs(OfficeProcess *office, QObject *parent = nullptr);
    ~OfficeDialogs() override;

    // The window to hold while a dialog is open; follows the office once it runs.
    void watch(QWidget *window);
    // The office went away: its dialogs with it.
    void officeLost();
    int openDialogs() const { return m_open; }

private:
    struct Listener;
    Q_INVOKABLE void opened();
    Q_INVOKABLE void closed();
    void update();

    OfficeProcess *m_office;
    QPointer<QWidget> m_window;
    css::uno::Reference<css::awt::XExtendedToolkit> m_toolkit;
    rtl::Reference<Listener> m_listener;
    int m_open = 0;
    bool m_holding = false;
};

} // namespace cf
