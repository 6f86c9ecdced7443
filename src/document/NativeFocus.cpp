/*
 * Reads and moves the X keyboard focus over Qt's own connection, so that it can reach the office's
 * window, which is no widget of ours. The functions that talk to X look the connection up on each
 * call and give up when there is none or the widget has no native window. FocusArrivals watches
 * raw focus events and queues its callbacks to the event loop, from where they can call the focus
 * functions again. Without CF_HAVE_XCB all but hasOwnWindow() are stubs.
 */
#include "document/NativeFocus.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QWidget>

#ifdef CF_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#endif

namespace cf::nativefocus {

#ifdef CF_HAVE_XCB
namespace {

// xcb allocates replies with malloc and leaves them to the caller, so delete would be wrong here.
struct FreeReply
{
    void operator()(void *p) const { std::free(p); }
};
template<typename T>
using Reply = std::unique_ptr<T, FreeReply>;

// The connection belongs to Qt and must not be closed here.
xcb_connection_t *connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The native window of w without creating one.
xcb_window_t nativeWindow(const QWidget *w)
{
    // internalWinId() only reads; winId() would turn the widget into a native one.
    return w && w->testAttribute(Qt::WA_WState_Created) ? xcb_window_t(w->internalWinId()) : XCB_WINDOW_NONE;
}

// The topmost viewable child of parent: the office's frame window.
xcb_window_t viewableChild(xcb_connection_t *c, xcb_window_t parent)
{
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, parent), nullptr));
    if (!tree)
        return XCB_WINDOW_NONE;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    // The server lists children bottom to top, so the walk starts at the end. Viewable means
    // mapped with all ancestors mapped; the server refuses the focus for other windows.
    for (int i = xcb_query_tree_children_length(tree.get()) - 1; i >= 0; --i) {
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr));
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
            return children[i];
    }
    return XCB_WINDOW_NONE;
}

// Waits for the server's verdict. If the window later stops being viewable, the focus falls back
// to its closest viewable ancestor.
bool setFocus(xcb_connection_t *c, xcb_window_t window)
{
    // Checked: a window that went away in between must not end as an error
    // in Qt's own event queue.
    xcb_generic_error_t *error = xcb_request_check(
        c, xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME));
    std::free(error);
    return error == nullptr;
}

} // namespace

Curtain::Curtain(const QWidget *panel)
{
    xcb_connection_t *c = connection();
    // m_window stays 0 on each early return, and the destructor then has nothing to destroy.
    if (!c || nativeWindow(panel) == XCB_WINDOW_NONE || !panel->isVisible())
        return;
    const xcb_setup_t *setup = xcb_get_setup(c);
    xcb_screen_t *screen = xcb_setup_roots_iterator(setup).data;
    if (!screen)
        return;
    // Qt counts in logical pixels, X in device pixels: at ratio 1.5 a panel of 800 x 600 needs a
    // window of 1200 x 900. X refuses a zero width or height, hence the minimum of 1 below.
    const qreal ratio = panel->devicePixelRatioF();
    const QPoint at = panel->mapToGlobal(QPoint(0, 0)) * ratio;
    const xcb_window_t w = xcb_generate_id(c);
    // A top-level window the window manager leaves alone, above the office's
    // windows however it stacks them, with no background: the server leaves
    // the screen's pixels as they are.
    const uint32_t mask = XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT;
    // In the order of the mask's bits, lowest first: the background, then override-redirect.
    const uint32_t values[] = {XCB_BACK_PIXMAP_NONE, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, int16_t(at.x()), int16_t(at.y()),
                      uint16_t(qMax(1, qRound(panel->width() * ratio))),
                      uint16_t(qMax(1, qRound(panel->height() * ratio))), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, mask, values);
    xcb_map_window(c, w);
    // Requests wait in xcb's buffer; unflushed, the curtain might come only after the office has
    // drawn.
    xcb_flush(c);
    m_window = w;
}

Curtain::~Curtain()
{
    xcb_connection_t *c = connection();
    if (!c || !m_window)
        return;
    xcb_destroy_window(c, m_window);
    xcb_flush(c);
}

bool focusEmbedded(const QWidget *panel)
{
    xcb_connection_t *c = connection();
    const xcb_window_t parent = nativeWindow(panel);
    if (!c || parent == XCB_WINDOW_NONE)
        return false;
    const xcb_window_t office = viewableChild(c, parent);
    return office != XCB_WINDOW_NONE && setFocus(c, office);
}

// Climbs from the focused window towards the root, as the focus may sit several levels below
// panel. With the focus on a child of the office's frame window, the first step finds the frame
// window and the second finds panel.
bool embeddedHasFocus(const QWidget *panel)
{
    xcb_connection_t *c = connection();
    const xcb_window_t parent = nativeWindow(panel);
    if (!c || parent == XCB_WINDOW_NONE)
        return false;
    Reply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    if (!focus)
        return false;
    xcb_window_t w = focus->focus;
    // PointerRoot (1) and None (0) are no windows.
    for (int depth = 0; depth < 64 && w > 1 && w != parent; ++depth) {
        // One round trip per level. The root has no parent, which ends the climb when the focus is
        // outside panel.
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
        if (!tree || tree->parent == XCB_WINDOW_NONE)
            return false;
        if (tree->parent == parent)
            return true;
        w = tree->parent;
    }
    return false;
}

// An exact match only: the focus on a window below widget's does not count, unlike in
// embeddedHasFocus().
bool holdsFocus(const QWidget *widget)
{
    xcb_connection_t *c = connection();
    const xcb_window_t window = nativeWindow(widget);
    if (!c || window == XCB_WINDOW_NONE)
        return false;
    Reply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return focus && focus->focus == window;
}

void focusWidget(const QWidget *widget)
{
    // The nearest window of its own: a top-level is an ancestor of the office's
    // window, and keys then go to whichever window the pointer rests on.
    const QWidget *w = widget;
    // Stops at the top-level even if that has no native window yet; the focus then stays where it
    // is.
    while (w && !w->isWindow() && !w->internalWinId())
        w = w->parentWidget();
    xcb_connection_t *c = connection();
    const xcb_window_t window = w ? nativeWindow(w) : XCB_WINDOW_NONE;
    if (c && window != XCB_WINDOW_NONE)
        setFocus(c, window);
}

void focusTopLevel(const QWidget *widget)
{
    xcb_connection_t *c = connection();
    const xcb_window_t top = widget ? nativeWindow(widget->window()) : XCB_WINDOW_NONE;
    if (c && top != XCB_WINDOW_NONE)
        setFocus(c, top);
}

FocusArrivals::FocusArrivals(QWidget *panel, std::function<void()> arrived, std::function<void()> takenBelow)
    : m_panel(panel)
    , m_arrived(std::move(arrived))
    , m_takenBelow(std::move(takenBelow))
{
    if (connection())
        QCoreApplication::instance()->installNativeEventFilter(this);
}

// The application object may be gone before the panel. Removing a filter that was not installed
// does nothing.
FocusArrivals::~FocusArrivals()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

// Sees the events of the whole application and returns false on every path, so Qt still handles
// each of them.
bool FocusArrivals::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || !m_panel)
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit marks an event sent by another client and is masked off: 138 (0x8A) counts as
    // 10, a focus-out.
    if ((event->response_type & ~0x80) == XCB_FOCUS_OUT && m_takenBelow) {
        const auto *out = static_cast<const xcb_focus_out_event_t *>(message);
        // Grabs move the focus only for a while, and pointer details only report where the pointer
        // is; neither is a real loss. The call is tied to the panel and dropped if that is deleted
        // first, and it carries its own copy of the callback.
        if (out->mode == XCB_NOTIFY_MODE_NORMAL && out->detail != XCB_NOTIFY_DETAIL_POINTER)
            QMetaObject::invokeMethod(m_panel.data(), [taken = m_takenBelow] { taken(); }, Qt::QueuedConnection);
        return false;
    }
    if ((event->response_type & ~0x80) != XCB_FOCUS_IN)
        return false;
    const auto *in = static_cast<const xcb_focus_in_event_t *>(message);
    if (in->mode == XCB_NOTIFY_MODE_GRAB || in->mode == XCB_NOTIFY_MODE_UNGRAB
        || in->detail == XCB_NOTIFY_DETAIL_POINTER || in->detail == XCB_NOTIFY_DETAIL_POINTER_ROOT
        || in->detail == XCB_NOTIFY_DETAIL_NONE)
        return false;
    // Two windows count: the panel's own and its top-level's, where the office may hand the focus.
    if (in->event != nativeWindow(m_panel) && in->event != nativeWindow(m_panel->window()))
        return false;
    // After Qt has seen the event itself.
    QMetaObject::invokeMethod(m_panel.data(), [arrived = m_arrived] { arrived(); }, Qt::QueuedConnection);
    return false;
}

#else

Curtain::Curtain(const QWidget *) {}
Curtain::~Curtain() {}
// Installs no filter, so neither callback ever runs.
FocusArrivals::FocusArrivals(QWidget *, std::function<void()>, std::function<void()>) {}
FocusArrivals::~FocusArrivals() = default;
bool FocusArrivals::nativeEventFilter(const QByteArray &, void *, qintptr *) { return false; }

bool focusEmbedded(const QWidget *) { return false; }
bool embeddedHasFocus(const QWidget *) { return false; }
void focusTopLevel(const QWidget *) {}
void focusWidget(const QWidget *) {}
bool holdsFocus(const QWidget *) { return false; }

#endif

// The top-level's window is not counted: a plain widget drawn straight into it gives false, as do
// a top-level itself and null.
bool hasOwnWindow(const QWidget *widget)
{
    for (const QWidget *w = widget; w && !w->isWindow(); w = w->parentWidget())
        if (w->internalWinId())
            return true;
    return false;
}

} // namespace cf::nativefocus
