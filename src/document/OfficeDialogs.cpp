/*
 * Disables the watched window while at least one office dialog is open and enables it again when
 * the count falls to zero. Window events arrive on a bridge thread, are narrowed to dialogs there
 * and queued to the Qt thread, where the count is kept. watch() registers for them only once the
 * office is ready; an earlier call just stores the window, so it must be called again then.
 */
#include "document/OfficeDialogs.h"

#include "document/OfficeProcess.h"

#include <com/sun/star/awt/Toolkit.hpp>
#include <com/sun/star/awt/XDialog.hpp>
#include <com/sun/star/awt/XTopWindowListener.hpp>
#include <cppuhelper/implbase1.hxx>

#include <QMetaObject>

#include <mutex>

namespace cf {

using namespace cf::uno;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

// Told on a bridge thread; counted on ours.
struct OfficeDialogs::Listener : ::cppu::WeakImplHelper1<css::awt::XTopWindowListener>
{
    explicit Listener(OfficeDialogs *owner)
        : m_owner(owner)
    {
    }
    void detach()
    {
        std::lock_guard lock(m_mutex);
        m_owner = nullptr;
    }
    // The query comes before the lock because it may have to ask the office: detach() then never
    // waits for an answer from it.
    void post(const css::lang::EventObject &e, const char *method)
    {
        // Only dialogs: not the lists and tips that are windows of their own too.
        if (!Reference<css::awt::XDialog>(e.Source, UNO_QUERY).is())
            return;
        std::lock_guard lock(m_mutex);
        if (m_owner)
            QMetaObject::invokeMethod(m_owner.data(), method, Qt::QueuedConnection);
    }
    void SAL_CALL windowOpened(const css::lang::EventObject &e) override { post(e, "opened"); }
    void SAL_CALL windowClosed(const css::lang::EventObject &e) override { post(e, "closed"); }
    void SAL_CALL windowClosing(const css::lang::EventObject &) override {}
    void SAL_CALL windowMinimized(const css::lang::EventObject &) override {}
    void SAL_CALL windowNormalized(const css::lang::EventObject &) override {}
    void SAL_CALL windowActivated(const css::lang::EventObject &) override {}
    void SAL_CALL windowDeactivated(const css::lang::EventObject &) override {}
    void SAL_CALL disposing(const css::lang::EventObject &) override {}

private:
    std::mutex m_mutex;
    QPointer<OfficeDialogs> m_owner;
};

OfficeDialogs::OfficeDialogs(OfficeProcess *office, QObject *parent)
    : QObject(parent)
    , m_office(office)
{
}

OfficeDialogs::~OfficeDialogs()
{
    if (m_listener.is()) {
        // Cut off first, so that an event arriving during the removal queues nothing for an object
        // being destroyed.
        m_listener->detach();
        OfficeProcess::CallGuard guard(m_office);
        try {
            m_toolkit->removeTopWindowListener(Reference<css::awt::XTopWindowListener>(m_listener.get()));
        } catch (const css::uno::Exception &) {
        }
    }
    officeLost();
}

void OfficeDialogs::watch(QWidget *window)
{
    m_window = window;
    if (m_listener.is() || !m_office->isReady())
        return;
    OfficeProcess::CallGuard guard(m_office);
    try {
        m_toolkit.set(css::awt::Toolkit::create(m_office->context()), UNO_QUERY_THROW);
        m_listener = new Listener(this);
        m_toolkit->addTopWindowListener(Reference<css::awt::XTopWindowListener>(m_listener.get()));
    } catch (const css::uno::Exception &) {
        // Without the office's word the dialogs are only kept above our window.
        m_listener.clear();
        // With both empty, a later watch() tries the registration again from the start.
        m_toolkit.clear();
    }
}

void OfficeDialogs::officeLost()
{
    if (m_listener.is())
        m_listener->detach();
    m_listener.clear();
    m_toolkit.clear();
    m_open = 0;
    update();
}

void OfficeDialogs::opened()
{
    ++m_open;
    update();
}

void OfficeDialogs::closed()
{
    // A dialog opened before the listener was added closes without having been counted. At -1 the
    // next opening would only reach 0 and leave the window enabled.
    if (m_open > 0)
        --m_open;
    update();
}

void OfficeDialogs::update()
{
    // Dialogs can be stacked: counts of 1, 2, 1, 0 disable the window at the first 1 and enable it
    // only at 0.
    const bool hold = m_open > 0;
    if (hold == m_holding || !m_window)
        return;
    m_holding = hold;
    m_window->setEnabled(!hold);
}

} // namespace cf
