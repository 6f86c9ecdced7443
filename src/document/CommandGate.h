#pragma once

// Private to src/document: the host's filter on the document frame's commands.
#include "document/UnoSupport.h"

#include <com/sun/star/frame/DispatchDescriptor.hpp>
#include <com/sun/star/frame/XDispatch.hpp>
#include <com/sun/star/frame/XDispatchProvider.hpp>
#include <com/sun/star/frame/XDispatchProviderInterceptor.hpp>
#include <com/sun/star/frame/XInterceptorInfo.hpp>
#include <com/sun/star/util/URL.hpp>
#include <cppuhelper/implbase2.hxx>

#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>

namespace cf {

class LibreOfficeHost;
class GateDispatch;

// Sits in front of the document frame's command handling: Save becomes our
// saveRequested(), Close (Ctrl+F4 while the document has the keyboard) our
// closeRequested(), disabled file commands do nothing, Quit never reaches the
// office (it would end the process every window shares).
class CommandGate
    : public ::cppu::WeakImplHelper2<css::frame::XDispatchProviderInterceptor, css::frame::XInterceptorInfo>
{
public:
    // The office's own commands behind each file command number.
    static QStringList commandsOf(int command);

    // The commands the gate can take: the office asks it about these only. Asked
    // about every command, each of the hundreds the office looks up while it
    // loads a document would cross to us and back.
    css::uno::Sequence<rtl::OUString> SAL_CALL getInterceptedURLs() override;

    explicit CommandGate(QPointer<LibreOfficeHost> host);
    ~CommandGate() override;

    void setBlocked(const QSet<QString> &commands);
    // Our own dispatches pass the gate.
    void setBypass(bool on) { m_bypass = on; }

    css::uno::Reference<css::frame::XDispatch> SAL_CALL queryDispatch(const css::util::URL &url,
                                                                      const rtl::OUString &target,
                                                                      sal_Int32 flags) override;
    css::uno::Sequence<css::uno::Reference<css::frame::XDispatch>> SAL_CALL
    queryDispatches(const css::uno::Sequence<css::frame::DispatchDescriptor> &requests) override;

    css::uno::Reference<css::frame::XDispatchProvider> SAL_CALL getSlaveDispatchProvider() override;
    void SAL_CALL setSlaveDispatchProvider(const css::uno::Reference<css::frame::XDispatchProvider> &p) override;
    css::uno::Reference<css::frame::XDispatchProvider> SAL_CALL getMasterDispatchProvider() override;
    void SAL_CALL setMasterDispatchProvider(const css::uno::Reference<css::frame::XDispatchProvider> &p) override;

private:
    std::mutex m_mutex;
    QSet<QString> m_blocked;
    std::atomic<bool> m_bypass {false};
    css::uno::Reference<css::frame::XDispatchProvider> m_slave, m_master;
    rtl::Reference<GateDispatch> m_save, m_close;
};

} // namespace cf
