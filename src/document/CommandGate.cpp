#include "document/CommandGate.h"

#include "document/LibreOfficeHostImpl.h"

#include <com/sun/star/frame/FeatureStateEvent.hpp>
#include <com/sun/star/frame/XStatusListener.hpp>
#include <com/sun/star/util/URLTransformer.hpp>
#include <com/sun/star/util/XURLTransformer.hpp>
#include <cppuhelper/implbase1.hxx>

#include <QMetaObject>

namespace cf {

using namespace cf::uno;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY_THROW;

namespace {

// Keys of the office that open its own windows beside the page (find bar,
// navigator, sidebar, styles, help): never ours to show.
const QStringList &officeChromeCommands()
{
    static const QStringList commands {
        QStringLiteral("vnd.sun.star.findbar:FocusToFindbar"), QStringLiteral(".uno:SearchDialog"),
        QStringLiteral(".uno:Navigator"), QStringLiteral(".uno:Sidebar"), QStringLiteral(".uno:DesignerDialog"),
        QStringLiteral(".uno:ActivateStyleApply"), QStringLiteral(".uno:ControlCodes"),
        QStringLiteral(".uno:HelpIndex"), QStringLiteral(".uno:ExtendedHelp"), QStringLiteral(".uno:HelpTip")};
    return commands;
}

} // namespace

// What the gate hands out for a command it takes over: it calls the host's
// method of that name.
class GateDispatch : public ::cppu::WeakImplHelper1<css::frame::XDispatch>
{
public:
    GateDispatch(QPointer<LibreOfficeHost> host, const char *method)
        : m_host(std::move(host))
        , m_method(method)
    {
    }
    void SAL_CALL dispatch(const css::util::URL &, const Sequence<css::beans::PropertyValue> &) override
    {
        // Arrives on a bridge thread (a key press in the office) or on ours.
        if (m_host)
            QMetaObject::invokeMethod(m_host.data(), m_method, Qt::QueuedConnection);
    }
    void SAL_CALL addStatusListener(const Reference<css::frame::XStatusListener> &listener,
                                    const css::util::URL &url) override
    {
        if (!listener.is())
            return;
        css::frame::FeatureStateEvent ev;
        ev.FeatureURL = url;
        ev.IsEnabled = true;
        listener->statusChanged(ev);
    }
    void SAL_CALL removeStatusListener(const Reference<css::frame::XStatusListener> &, const css::util::URL &) override {}

private:
    QPointer<LibreOfficeHost> m_host;
    const char *m_method;
};

QStringList CommandGate::commandsOf(int command)
{
    switch (command) {
    case DocumentHost::CmdNew:
        return {QStringLiteral(".uno:AddDirect"), QStringLiteral(".uno:NewDoc"), QStringLiteral(".uno:NewWindow")};
    case DocumentHost::CmdOpen:
        return {QStringLiteral(".uno:Open"), QStringLiteral(".uno:OpenRemote"), QStringLiteral(".uno:OpenFromWriter"),
                QStringLiteral(".uno:OpenTemplate"), QStringLiteral(".uno:RecentFileList")};
    case DocumentHost::CmdClose:
        return {QStringLiteral(".uno:CloseDoc"), QStringLiteral(".uno:CloseWin")};
    case DocumentHost::CmdSave:
        return {QStringLiteral(".uno:SaveAll")};
    case DocumentHost::CmdSaveAs:
        return {QStringLiteral(".uno:SaveAs"), QStringLiteral(".uno:SaveACopy"), QStringLiteral(".uno:SaveAsTemplate"),
                QStringLiteral(".uno:ExportTo"), QStringLiteral(".uno:ExportToPDF"),
                QStringLiteral(".uno:ExportDirectToPDF"), QStringLiteral(".uno:ExportToEPUB"),
                QStringLiteral(".uno:ExportDirectToEPUB"), QStringLiteral(".uno:SendMail")};
    case DocumentHost::CmdPrint:
        return {QStringLiteral(".uno:Print"), QStringLiteral(".uno:PrintDefault")};
    case DocumentHost::CmdPrintPreview:
        return {QStringLiteral(".uno:PrintPreview")};
    default:
        return {};
    }
}


Sequence<OUString> SAL_CALL CommandGate::getInterceptedURLs()
{
    QStringList urls {QStringLiteral(".uno:Save"), QStringLiteral(".uno:CloseWin"), QStringLiteral(".uno:CloseDoc"),
                      QStringLiteral(".uno:Quit"), QStringLiteral(".uno:EditDoc")};
    for (int c : {DocumentHost::CmdNew, DocumentHost::CmdOpen, DocumentHost::CmdClose, DocumentHost::CmdSave,
                  DocumentHost::CmdSaveAs, DocumentHost::CmdPrint, DocumentHost::CmdPrintPreview})
        urls += commandsOf(c);
    urls += officeChromeCommands();
    urls.removeDuplicates();
    Sequence<OUString> result(urls.size());
    for (qsizetype i = 0; i < urls.size(); ++i)
        result.getArray()[i] = ou(urls[i]);
    return result;
}

CommandGate::CommandGate(QPointer<LibreOfficeHost> host)
    : m_save(new GateDispatch(host, "emitSaveRequested"))
    , m_close(new GateDispatch(host, "emitCloseRequested"))
{
}

CommandGate::~CommandGate() = default;

void CommandGate::setBlocked(const QSet<QString> &commands)
{
    std::lock_guard lock(m_mutex);
    m_blocked = commands;
}

Reference<css::frame::XDispatch> SAL_CALL CommandGate::queryDispatch(const css::util::URL &url,
                                                                     const OUString &target, sal_Int32 flags)
{
    Reference<css::frame::XDispatchProvider> slave;
    {
        std::lock_guard lock(m_mutex);
        slave = m_slave;
        if (!m_bypass) {
            const QString command = qs(url.Complete);
            if (command == QLatin1String(".uno:Save"))
                return Reference<css::frame::XDispatch>(m_save.get());
            // The office closing its frame would leave an empty panel.
            if (command == QLatin1String(".uno:CloseWin") || command == QLatin1String(".uno:CloseDoc"))
                return Reference<css::frame::XDispatch>(m_close.get());
            if (command == QLatin1String(".uno:Quit") || m_blocked.contains(command)
                || officeChromeCommands().contains(command))
                return {};
        }
    }
    return slave.is() ? slave->queryDispatch(url, target, flags) : Reference<css::frame::XDispatch>();
}

Sequence<Reference<css::frame::XDispatch>> SAL_CALL
CommandGate::queryDispatches(const Sequence<css::frame::DispatchDescriptor> &requests)
{
    Sequence<Reference<css::frame::XDispatch>> result(requests.getLength());
    for (sal_Int32 i = 0; i < requests.getLength(); ++i)
        result.getArray()[i] = queryDispatch(requests[i].FeatureURL, requests[i].FrameName, requests[i].SearchFlags);
    return result;
}

Reference<css::frame::XDispatchProvider> SAL_CALL CommandGate::getSlaveDispatchProvider()
{
    std::lock_guard lock(m_mutex);
    return m_slave;
}

void SAL_CALL CommandGate::setSlaveDispatchProvider(const Reference<css::frame::XDispatchProvider> &p)
{
    std::lock_guard lock(m_mutex);
    m_slave = p;
}

Reference<css::frame::XDispatchProvider> SAL_CALL CommandGate::getMasterDispatchProvider()
{
    std::lock_guard lock(m_mutex);
    return m_master;
}

void SAL_CALL CommandGate::setMasterDispatchProvider(const Reference<css::frame::XDispatchProvider> &p)
{
    std::lock_guard lock(m_mutex);
    m_master = p;
}

void LibreOfficeHost::emitSaveRequested()
{
    emit saveRequested();
}

void LibreOfficeHost::emitCloseRequested()
{
    emit closeRequested();
}

void LibreOfficeHost::updateGate()
{
    if (!d->gate.is())
        return;
    QSet<QString> blocked;
    for (int c : m_disabledCommands)
        for (const QString &u : CommandGate::commandsOf(c))
            blocked.insert(u);
    // The office's own "edit document" would undo the lock.
    if (m_locked)
        blocked.insert(QStringLiteral(".uno:EditDoc"));
    d->gate->setBlocked(blocked);
}

void LibreOfficeHost::SetFileCommandEnabled(int command, bool enabled)
{
    if (enabled)
        m_disabledCommands.remove(command);
    else
        m_disabledCommands.insert(command);
    updateGate();
}

void LibreOfficeHost::dispatchCommand(const QString &command)
{
    requireDocument();
    officeCall(m_office, QStringLiteral("无法执行命令 %1").arg(command), [&] {
        css::util::URL url;
        url.Complete = ou(command);
        css::util::URLTransformer::create(m_office->context())->parseStrict(url);
        Reference<css::frame::XDispatchProvider> provider(d->frame, UNO_QUERY_THROW);
        Reference<css::frame::XDispatch> dispatch = provider->queryDispatch(url, OUString(), 0);
        if (dispatch.is())
            dispatch->dispatch(url, {});
    });
}

} // namespace cf
