#include "document/OfficePreview.h"

#include "base/Error.h"
#include "document/OfficeProcess.h"

#include <com/sun/star/frame/FrameAction.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDispatch.hpp>
#include <com/sun/star/frame/XDispatchProvider.hpp>
#include <com/sun/star/frame/XFrameActionListener.hpp>
#include <com/sun/star/frame/XLayoutManager.hpp>
#include <com/sun/star/text/XTextViewCursorSupplier.hpp>
#include <com/sun/star/util/URLTransformer.hpp>
#include <com/sun/star/util/XURLTransformer.hpp>
#include <cppuhelper/implbase1.hxx>

#include <QMetaObject>
#include <QPointer>

#include <mutex>

namespace cf {

using namespace cf::uno;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

// The frame tells of each view switch, on a bridge thread; the state is read
// again on ours.
struct OfficePreview::Listener : ::cppu::WeakImplHelper1<css::frame::XFrameActionListener>
{
    explicit Listener(OfficePreview *owner)
        : m_owner(owner)
    {
    }
    // Shares its mutex with frameAction(): once this returns, no further refresh is queued.
    void detach()
    {
        std::lock_guard lock(m_mutex);
        m_owner = nullptr;
    }
    void SAL_CALL frameAction(const css::frame::FrameActionEvent &e) override
    {
        if (e.Action != css::frame::FrameAction_COMPONENT_REATTACHED
            && e.Action != css::frame::FrameAction_COMPONENT_ATTACHED
            && e.Action != css::frame::FrameAction_CONTEXT_CHANGED)
            return;
        std::lock_guard lock(m_mutex);
        if (m_owner)
            QMetaObject::invokeMethod(m_owner.data(), "refresh", Qt::QueuedConnection);
    }
    void SAL_CALL disposing(const css::lang::EventObject &) override {}

private:
    std::mutex m_mutex;
    QPointer<OfficePreview> m_owner;
};

namespace {
// The page view has a text cursor; the preview has none.
bool showsPreview(const Reference<css::frame::XController> &controller)
{
    // No controller counts as no preview, since the missing cursor alone would also be true of an
    // empty reference.
    return controller.is() && !Reference<css::text::XTextViewCursorSupplier>(controller, UNO_QUERY).is();
}
} // namespace

OfficePreview::OfficePreview(OfficeProcess *office, QObject *parent)
    : QObject(parent)
    , m_office(office)
{
}

OfficePreview::~OfficePreview()
{
    detach();
}

void OfficePreview::attach(const Reference<css::frame::XFrame> &frame)
{
    if (frame == m_frame)
        return;
    // Also reached with an empty frame, so attaching nothing is the same as detaching.
    detach();
    if (!frame.is())
        return;
    m_frame = frame;
    m_listener = new Listener(this);
    // Limits the calls below: an office that does not answer in time is killed, so the Qt thread
    // is not stuck for good.
    OfficeProcess::CallGuard guard(m_office);
    try {
        m_frame->addFrameActionListener(Reference<css::frame::XFrameActionListener>(m_listener.get()));
        // The view may already be a preview, and the listener hears only of later switches.
        setActive(showsPreview(m_frame->getController()));
    } catch (const css::uno::Exception &) {
        // A frame that is going already: nothing to follow.
    }
}

void OfficePreview::detach()
{
    if (m_listener.is())
        m_listener->detach();
    if (m_frame.is() && m_listener.is()) {
        OfficeProcess::CallGuard guard(m_office);
        try {
            m_frame->removeFrameActionListener(Reference<css::frame::XFrameActionListener>(m_listener.get()));
        } catch (const css::uno::Exception &) {
            // Closed or gone with the office: it tells nobody any more.
        }
    }
    // Cleared before setActive(), which then reports the end of the preview without
    // viewRestored(): there is no page left to set up.
    m_frame.clear();
    m_listener.clear();
    setActive(false);
}

void OfficePreview::setActive(bool active)
{
    if (active == m_active)
        return;
    // Set before the signals, so that a slot asking isActive() gets the new state. On the way back
    // to the page, viewRestored() comes before changed(false).
    m_active = active;
    if (!active && m_frame.is())
        emit viewRestored();
    emit changed(active);
}

void OfficePreview::refresh()
{
    if (!m_frame.is())
        return;
    OfficeProcess::CallGuard guard(m_office);
    try {
        const Reference<css::frame::XController> controller = m_frame->getController();
        // The last state is kept here; taking the gap for a page would report the end of a preview
        // that may still be shown.
        if (!controller.is()) // none between two views
            return;
        // A view switch may bring the office's toolbars back: the panel shows the page only.
        Reference<css::frame::XLayoutManager> chrome(
            getProp<Reference<css::uno::XInterface>>(propsOf(m_frame), "LayoutManager"), UNO_QUERY);
        if (chrome.is() && chrome->isVisible())
            chrome->setVisible(false);
        setActive(showsPreview(controller));
    } catch (const css::uno::Exception &) {
    }
}

bool OfficePreview::run(const QString &command)
{
    OfficeProcess::CallGuard guard(m_office);
    try {
        css::util::URL url;
        url.Complete = ou(command);
        css::util::URLTransformer::create(m_office->context())->parseStrict(url);
        // Asked of the view itself, not of the frame: the frame's gate keeps
        // the user's own preview command shut, ours must pass.
        Reference<css::frame::XDispatchProvider> provider(m_frame->getController(), UNO_QUERY);
        Reference<css::frame::XDispatch> dispatch
            = provider.is() ? provider->queryDispatch(url, OUString(), 0) : Reference<css::frame::XDispatch>();
        if (!dispatch.is())
            return false;
        dispatch->dispatch(url, {});
        return true;
    } catch (const css::uno::Exception &) {
        // The office's message is English: not shown.
        throw Error(QStringLiteral("文字处理程序无法切换打印预览。"));
    }
}

void OfficePreview::enter()
{
    if (!m_frame.is())
        throw Error(QStringLiteral("文档没有显示在窗口中，无法打印预览。"));
    // The command also serves as a way back in leave(), so sending it during a preview could end
    // it.
    if (m_active)
        return;
    if (!run(QStringLiteral(".uno:PrintPreview")))
        throw Error(QStringLiteral("文字处理程序不能打印预览这个文档。"));
    // Brings m_active up to date before returning, without waiting for the event loop to deliver
    // the queued refresh.
    refresh();
}

void OfficePreview::leave()
{
    if (!m_active || !m_frame.is())
        return;
    // Where the view has no close command, the preview command is used as a toggle. Its result is
    // not needed: if that is refused too, refresh() still finds the preview and m_active stays
    // true.
    if (!run(QStringLiteral(".uno:ClosePreview")))
        run(QStringLiteral(".uno:PrintPreview"));
    refresh();
}

} // namespace cf
