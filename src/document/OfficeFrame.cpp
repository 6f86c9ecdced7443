// The host's panel, frame and view: where the document is shown and how.
#include "document/LibreOfficeHost.h"

#include "base/Error.h"
#include "document/EnclosedCharDialog.h"
#include "document/FindTextDialog.h"
#include "document/LibreOfficeHostImpl.h"
#include "document/NativeFocus.h"
#include "document/OfficePreview.h"
#include "document/ViewZoom.h"

#include <com/sun/star/awt/Key.hpp>
#include <com/sun/star/awt/KeyModifier.hpp>
#include <com/sun/star/awt/PosSize.hpp>
#include <com/sun/star/awt/Toolkit.hpp>
#include <com/sun/star/awt/XKeyHandler.hpp>
#include <com/sun/star/awt/XMouseClickHandler.hpp>
#include <com/sun/star/awt/XSystemChildFactory.hpp>
#include <com/sun/star/awt/XUserInputInterception.hpp>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/awt/XWindowPeer.hpp>
#include <com/sun/star/beans/XMultiPropertySet.hpp>
#include <com/sun/star/frame/Frame.hpp>
#include <com/sun/star/frame/FrameAction.hpp>
#include <com/sun/star/frame/XController2.hpp>
#include <com/sun/star/frame/XDispatch.hpp>
#include <com/sun/star/frame/XDispatchProvider.hpp>
#include <com/sun/star/frame/XDispatchProviderInterception.hpp>
#include <com/sun/star/frame/XDispatchProviderInterceptor.hpp>
#include <com/sun/star/frame/XFrame2.hpp>
#include <com/sun/star/frame/XFrameActionListener.hpp>
#include <com/sun/star/frame/XFramesSupplier.hpp>
#include <com/sun/star/frame/XLayoutManager.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/SystemDependent.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/ui/XSidebarProvider.hpp>
#include <com/sun/star/util/URL.hpp>
#include <com/sun/star/util/URLTransformer.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XURLTransformer.hpp>
#include <com/sun/star/view/DocumentZoomType.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>
#include <com/sun/star/view/XViewSettingsSupplier.hpp>
#include <cppuhelper/implbase1.hxx>
#include <cppuhelper/weakref.hxx>

#include <QApplication>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QMetaObject>
#include <QResizeEvent>
#include <QShowEvent>
#include <QThread>

namespace cf {

using namespace cf::uno;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace {

// Clicks into the page arrive at the office only; each one hands the keyboard
// to the document, as a click into one of our widgets gives it the focus.
class ClickRelay : public ::cppu::WeakImplHelper1<css::awt::XMouseClickHandler>
{
public:
    explicit ClickRelay(QPointer<LibreOfficeHost> host)
        : m_host(std::move(host))
    {
    }
    sal_Bool SAL_CALL mousePressed(const css::awt::MouseEvent &) override
    {
        // On a bridge thread, while the office waits for the answer.
        if (m_host)
            QMetaObject::invokeMethod(m_host.data(), "onDocumentClicked", Qt::QueuedConnection);
        return false;
    }
    sal_Bool SAL_CALL mouseReleased(const css::awt::MouseEvent &) override { return false; }
    void SAL_CALL disposing(const css::lang::EventObject &) override {}

private:
    QPointer<LibreOfficeHost> m_host;
};

// The office's key as Qt names it (QKeyCombination::toCombined()); 0 for a
// key no shortcut of ours uses.
int qtKey(const css::awt::KeyEvent &e)
{
    int key = 0;
    if (e.KeyCode >= css::awt::Key::A && e.KeyCode <= css::awt::Key::Z)
        key = Qt::Key_A + (e.KeyCode - css::awt::Key::A);
    else if (e.KeyCode >= css::awt::Key::NUM0 && e.KeyCode <= css::awt::Key::NUM9)
        key = Qt::Key_0 + (e.KeyCode - css::awt::Key::NUM0);
    else if (e.KeyCode >= css::awt::Key::F1 && e.KeyCode <= css::awt::Key::F12)
        key = Qt::Key_F1 + (e.KeyCode - css::awt::Key::F1);
    else if (e.KeyCode == css::awt::Key::ESCAPE)
        key = Qt::Key_Escape;
    else
        return 0;
    int modifiers = 0;
    if (e.Modifiers & css::awt::KeyModifier::SHIFT)
        modifiers |= Qt::ShiftModifier;
    if (e.Modifiers & css::awt::KeyModifier::MOD1)
        modifiers |= Qt::ControlModifier;
    if (e.Modifiers & css::awt::KeyModifier::MOD2)
        modifiers |= Qt::AltModifier;
    return key | modifiers;
}

// Keys typed into the page reach the office only: those the window claims
// for itself (its menus, moving between tree and page) go to the host's
// keyForwarded() instead, and the office never sees them.
class KeyRelay : public ::cppu::WeakImplHelper1<css::awt::XKeyHandler>
{
public:
    KeyRelay(QPointer<LibreOfficeHost> host, const Reference<css::frame::XController> &controller)
        : m_host(std::move(host))
        , m_controller(controller)
    {
    }
    sal_Bool SAL_CALL keyPressed(const css::awt::KeyEvent &e) override
    {
        // On a bridge thread, while the office waits for the answer.
        const int key = qtKey(e);
        LibreOfficeHost *host = m_host.data();
        if (!key || !host || !host->forwardsKey(key))
            return false;
        if (key == Qt::Key_Escape && !textOnlySelected())
            return false;
        QMetaObject::invokeMethod(host, "emitKeyForwarded", Qt::QueuedConnection, Q_ARG(int, key));
        return true;
    }
    sal_Bool SAL_CALL keyReleased(const css::awt::KeyEvent &) override { return false; }
    void SAL_CALL disposing(const css::lang::EventObject &) override {}

private:
    // A picture, a frame or a drawing selected keeps Esc for the office.
    bool textOnlySelected()
    {
        try {
            const Reference<css::frame::XController> controller(m_controller.get(), UNO_QUERY);
            const Reference<css::view::XSelectionSupplier> selection(controller, UNO_QUERY);
            if (!selection.is())
                return false;
            const Reference<css::lang::XServiceInfo> info(selection->getSelection(), UNO_QUERY);
            return info.is() && info->supportsService(rtl::OUString("com.sun.star.text.TextRanges"));
        } catch (const css::uno::Exception &) {
            return false;
        }
    }

    QPointer<LibreOfficeHost> m_host;
    css::uno::WeakReference<css::frame::XController> m_controller;
};

// Told by the frame when a loaded document's view is put in. During a load of
// ours the office makes that call from the load itself, and the answer is
// awaited where the load was called: on our thread, inside loadComponentFromURL.
// Calls made from there run at once in the office, in the middle of its load;
// made after the load they wait, one by one, for the office's layout and paint.
class ViewWatch : public ::cppu::WeakImplHelper1<css::frame::XFrameActionListener>
{
public:
    explicit ViewWatch(QPointer<LibreOfficeHost> host)
        : m_host(std::move(host))
    {
    }
    void SAL_CALL frameAction(const css::frame::FrameActionEvent &e) override
    {
        if (e.Action != css::frame::FrameAction_COMPONENT_ATTACHED
            && e.Action != css::frame::FrameAction_COMPONENT_REATTACHED)
            return;
        // From any other thread the host is not ours to touch; the load's
        // own path sets the view up then.
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            return;
        if (LibreOfficeHost *host = m_host.data())
            host->onViewAttached(e.Frame);
    }
    void SAL_CALL disposing(const css::lang::EventObject &) override {}

private:
    QPointer<LibreOfficeHost> m_host;
};

} // namespace

OfficePanel::OfficePanel(QWidget *parent)
    : QWidget(parent)
    , m_arrivals(
          this,
          [this] {
              // While the document holds our focus, the keyboard belongs to it;
              // else to the window of the widget that has it (on the top-level
              // the keys would follow the pointer into the document).
              if (hasFocus())
                  giveKeyboard();
              else if (isActiveWindow() && QApplication::focusWidget()
                       && nativefocus::hasOwnWindow(QApplication::focusWidget()))
                  nativefocus::focusWidget(QApplication::focusWidget());
          },
          [this] {
              // The office took the keyboard while one of our widgets has it:
              // keys typed now would go to the document, unseen by Qt.
              if (!hasFocus() && isActiveWindow() && nativefocus::embeddedHasFocus(this))
                  nativefocus::focusWidget(QApplication::focusWidget() ? QApplication::focusWidget() : window());
          })
{
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(200, 150);
}

OfficePanel::~OfficePanel()
{
    // The office's window lives inside ours: it goes first.
    if (m_gone)
        m_gone();
}

void OfficePanel::setOfficeWindow(const Reference<css::awt::XWindow> &w)
{
    m_window = w;
    fit();
    followEnabled();
}

void OfficePanel::fit()
{
    if (!m_window.is())
        return;
    const qreal ratio = devicePixelRatioF();
    try {
        m_window->setPosSize(0, 0, qRound(width() * ratio), qRound(height() * ratio), css::awt::PosSize::POSSIZE);
    } catch (const css::uno::Exception &) {
        m_window.clear(); // the office went away; the host starts it again
    }
}

void OfficePanel::focusDocument()
{
    if (!m_window.is() || !isVisible())
        return;
    if (hasFocus())
        giveKeyboard();
    else
        setFocus(Qt::OtherFocusReason);
}

void OfficePanel::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    fit();
}

void OfficePanel::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::EnabledChange)
        followEnabled();
}

void OfficePanel::focusInEvent(QFocusEvent *e)
{
    QWidget::focusInEvent(e);
    giveKeyboard();
}

void OfficePanel::focusOutEvent(QFocusEvent *e)
{
    QWidget::focusOutEvent(e);
    // Another window or a popup taking the focus moves the X focus itself.
    if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason)
        return;
    if (isActiveWindow() && nativefocus::embeddedHasFocus(this))
        nativefocus::focusTopLevel(this);
    // To the window of the widget that took our focus, once it has it.
    QMetaObject::invokeMethod(
        this, [this] {
            if (!hasFocus() && isActiveWindow() && QApplication::focusWidget())
                nativefocus::focusWidget(QApplication::focusWidget());
        },
        Qt::QueuedConnection);
}

void OfficePanel::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (e->spontaneous() || !m_focusOnShow)
        return;
    // Qt maps the native window after this event: hand over from the event loop.
    QMetaObject::invokeMethod(
        this, [this] {
            if (m_focusOnShow)
                focusDocument();
        },
        Qt::QueuedConnection);
}

void OfficePanel::followEnabled()
{
    if (!m_window.is())
        return;
    try {
        m_window->setEnable(isEnabled());
        // The container passes a disabled state to no child: the document's own window too.
        if (m_component)
            if (Reference<css::awt::XWindow> view = m_component(); view.is())
                view->setEnable(isEnabled());
    } catch (const css::uno::Exception &) {
        m_window.clear(); // the office went away; the host starts it again
    }
}

void OfficePanel::giveKeyboard()
{
    // Never take the keyboard from another application's window.
    if (m_window.is() && isVisible() && isActiveWindow())
        nativefocus::focusEmbedded(this);
}

QWidget *LibreOfficeHost::panel()
{
    if (m_mode != Mode::Embedded)
        return nullptr;
    if (!m_panel) {
        auto *p = new OfficePanel;
        p->onGone([host = QPointer<LibreOfficeHost>(this)] {
            if (!host)
                return;
            try {
                host->CloseDocument();
                host->closeFrame();
            } catch (...) {
            }
        });
        p->onComponentWindow([host = QPointer<LibreOfficeHost>(this)]() -> Reference<css::awt::XWindow> {
            return host ? host->componentWindow() : Reference<css::awt::XWindow>();
        });
        m_panel = p;
        // On a screen of another ratio the page is drawn again at its size.
        connect(new DevicePixelRatioWatch(m_panel), &DevicePixelRatioWatch::ratioChanged, this, [this] {
            static_cast<OfficePanel *>(m_panel.data())->fit();
            try {
                if (d->doc.is())
                    applyViewSettings();
            } catch (const Error &) {
                // Shown at the old zoom until the next load.
            }
        });
    }
    return m_panel;
}

void LibreOfficeHost::ensureFrame()
{
    if (d->frame.is())
        return;
    Reference<css::uno::XComponentContext> ctx = m_office->context();
    Reference<css::awt::XSystemChildFactory> childFactory(css::awt::Toolkit::create(ctx), UNO_QUERY_THROW);
    Reference<css::awt::XWindowPeer> peer = childFactory->createSystemChild(
        Any(sal_Int64(panel()->winId())), Sequence<sal_Int8>(16), css::lang::SystemDependent::SYSTEM_XWINDOW);
    Reference<css::awt::XWindow> container(peer, UNO_QUERY_THROW);
    Reference<css::frame::XFrame2> frame = css::frame::Frame::create(ctx);
    frame->initialize(container);
    frame->setName(OUString("chengfeng-document"));
    Reference<css::frame::XFramesSupplier>(m_office->desktop(), UNO_QUERY_THROW)
        ->getFrames()
        ->append(Reference<css::frame::XFrame>(frame, UNO_QUERY_THROW));
    rtl::Reference<CommandGate> gate = new CommandGate(QPointer<LibreOfficeHost>(this));
    Reference<css::frame::XDispatchProviderInterception>(frame, UNO_QUERY_THROW)
        ->registerDispatchProviderInterceptor(Reference<css::frame::XDispatchProviderInterceptor>(gate.get()));
    frame->addFrameActionListener(new ViewWatch(QPointer<LibreOfficeHost>(this)));
    // The chrome goes before anything is loaded: switched off after a load, the
    // office may still be building it, and under load it then crashes in the
    // middle of our call.
    Reference<css::frame::XLayoutManager> chrome(
        getProp<Reference<css::uno::XInterface>>(propsOf(frame), "LayoutManager"), UNO_QUERY);
    if (chrome.is())
        chrome->setVisible(false);
    container->setVisible(true);
    d->container = container;
    d->frame.set(frame, UNO_QUERY_THROW);
    d->gate = gate;
    d->chrome = chrome;
}

void LibreOfficeHost::closeFrame()
{
    if (!d->frame.is())
        return;
    const Reference<css::frame::XFrame> frame = d->frame;
    const Reference<css::lang::XComponent> outgoing = d->outgoing;
    d->reset();
    if (m_panel)
        static_cast<OfficePanel *>(m_panel.data())->setOfficeWindow({});
    if (outgoing.is())
        closeOfficeDocument(outgoing);
    closeOfficeFrame(frame);
}

void LibreOfficeHost::closeOfficeFrame(const Reference<css::frame::XFrame> &frame)
{
    OfficeProcess::CallGuard guard(m_office);
    try {
        Reference<css::util::XCloseable>(frame, UNO_QUERY_THROW)->close(true);
    } catch (const css::lang::DisposedException &) {
    } catch (const css::uno::Exception &) {
        m_office->isAlive(); // lets the supervisor notice a dead office
    }
}

void LibreOfficeHost::setUpView(const Reference<css::frame::XController> &controller)
{
    if (!d->attached.relayed) {
        officeCall(m_office, QStringLiteral("无法设置文档视图"), [&] {
            const Reference<css::awt::XUserInputInterception> input(controller, UNO_QUERY);
            if (input.is()) {
                input->addMouseClickHandler(new ClickRelay(QPointer<LibreOfficeHost>(this)));
                input->addKeyHandler(new KeyRelay(QPointer<LibreOfficeHost>(this), controller));
            }
        });
        d->attached.relayed = true;
    }
    d->attached.settings = applyViewSettings(controller);
    hideSidebar(controller);
    m_preview->attach(d->frame);
}

void LibreOfficeHost::hideChrome(bool loaded)
{
    // The window shows the page only: our toolbar replaces the office's chrome,
    // and the layout manager off hides the office's information bars too.
    const Reference<css::frame::XLayoutManager> layout = d->chrome;
    if (!layout.is())
        return;
    officeCall(m_office, QStringLiteral("无法设置文档视图"), [&] {
        // The menu bar comes with the frame's first document and stays as
        // set; the layout manager is turned on by every load. Each call after
        // a load waits for the office, so nothing is asked that is known.
        if (!d->menuHidden || !loaded) {
            const OUString menu("private:resource/menubar/menubar");
            if (layout->isElementVisible(menu))
                layout->hideElement(menu);
            d->menuHidden = true;
        }
        layout->setVisible(false);
    });
}

Reference<css::beans::XMultiPropertySet>
LibreOfficeHost::applyViewSettings(Reference<css::frame::XController> controller,
                                   Reference<css::beans::XMultiPropertySet> multi)
{
    return officeCall(m_office, QStringLiteral("无法设置文档视图"), [&] {
        if (!multi.is()) {
            if (!controller.is())
                controller = d->model->getCurrentController();
            multi.set(Reference<css::view::XViewSettingsSupplier>(controller, UNO_QUERY_THROW)->getViewSettings(),
                      UNO_QUERY_THROW);
        }
        // Sorted by name, as a multi-property set wants them.
        std::vector<std::pair<OUString, Any>> wanted;
        if (m_showParagraphs)
            wanted.emplace_back("ShowNonprintingCharacters", Any(true));
        wanted.emplace_back("ShowParaBreaks", Any(m_showParagraphs));
        if (m_mode == Mode::Embedded)
            wanted.emplace_back("ShowRulers", Any(false));
        // The page keeps its size next to our interface on any screen.
        wanted.emplace_back("ZoomType", Any(sal_Int16(css::view::DocumentZoomType::BY_VALUE)));
        wanted.emplace_back("ZoomValue",
                            Any(sal_Int16(viewzoom::percentFor(m_panel, m_zoom, m_office->interfaceScale()))));
        // Read in one call and only what differs written in one more: each
        // setting written makes the office lay out and paint the view again.
        Sequence<OUString> names(sal_Int32(wanted.size()));
        for (size_t i = 0; i < wanted.size(); ++i)
            names.getArray()[i] = wanted[i].first;
        const Sequence<Any> current = multi->getPropertyValues(names);
        std::vector<OUString> changedNames;
        std::vector<Any> changedValues;
        for (size_t i = 0; i < wanted.size(); ++i)
            if (sal_Int32(i) >= current.getLength() || current[sal_Int32(i)] != wanted[i].second) {
                changedNames.push_back(wanted[i].first);
                changedValues.push_back(wanted[i].second);
            }
        if (!changedNames.empty())
            multi->setPropertyValues(Sequence<OUString>(changedNames.data(), sal_Int32(changedNames.size())),
                                     Sequence<Any>(changedValues.data(), sal_Int32(changedValues.size())));
        return multi;
    });
}

void LibreOfficeHost::hideSidebar(const Reference<css::frame::XController> &controller)
{
    officeCall(m_office, QStringLiteral("无法设置文档视图"), [&] {
        const Reference<css::frame::XController2> withSidebar(controller, UNO_QUERY);
        if (!withSidebar.is())
            return;
        const Reference<css::ui::XSidebarProvider> sidebar = withSidebar->getSidebar();
        if (sidebar.is() && sidebar->isVisible())
            sidebar->setVisible(false);
    });
}

void LibreOfficeHost::ActivateDocument()
{
    if (!d->doc.is())
        return;
    officeCall(m_office, QStringLiteral("无法激活文档"), [&] {
        d->frame->activate();
        Reference<css::awt::XWindow> w = d->frame->getComponentWindow();
        if (w.is())
            w->setFocus();
    });
    if (auto *p = static_cast<OfficePanel *>(m_panel.data()))
        p->focusDocument();
}

css::uno::Reference<css::awt::XWindow> LibreOfficeHost::componentWindow() const
{
    return d->frame.is() ? d->frame->getComponentWindow() : Reference<css::awt::XWindow>();
}

void LibreOfficeHost::emitKeyForwarded(int key) { emit keyForwarded(key); }

bool LibreOfficeHost::documentHasKeyboard() const
{
    return m_panel && m_panel->hasFocus() && d->doc.is();
}

void LibreOfficeHost::onDocumentClicked()
{
    if (auto *p = static_cast<OfficePanel *>(m_panel.data()); p && d->doc.is())
        p->focusDocument();
}

void LibreOfficeHost::SetShowParagraphs(bool show)
{
    const bool same = show == m_showParagraphs;
    m_showParagraphs = show;
    if (d->doc.is() && !(same && m_viewJustApplied))
        applyViewSettings();
}

void LibreOfficeHost::SetZoom(int percentage)
{
    if (percentage < 10 || percentage > 500)
        throw Error(QStringLiteral("显示比例须在 10% 到 500% 之间。"));
    const bool same = percentage == m_zoom;
    m_zoom = percentage;
    if (d->doc.is() && !(same && m_viewJustApplied))
        applyViewSettings();
}

void LibreOfficeHost::ShowDialog(int dialog)
{
    requireDocument();
    if (m_mode != Mode::Embedded)
        throw Error(QStringLiteral("文档没有显示在窗口中，无法打开对话框。"));
    if (dialog == DlgPrintPreview) {
        m_preview->isActive() ? m_preview->leave() : m_preview->enter();
        return;
    }
    // Print and page set-up work on the preview; the rest need the page.
    if (dialog != DlgPrint && dialog != DlgPageSetup)
        ClosePrintPreview();
    if (dialog == DlgFind) {
        FindTextDialog box([this](const QString &text, bool matchCase) {
            return officeCall(m_office, QStringLiteral("无法查找"), [&] { return findNextInDocument(d->model, text, matchCase); });
        }, m_panel ? m_panel->window() : nullptr);
        box.exec();
        return;
    }
    if (dialog == DlgEnclosedCharacters) {
        EnclosedCharDialog box(SelectionText(), m_panel ? m_panel->window() : nullptr);
        if (box.exec() == QDialog::Accepted)
            EncloseSelection(box.style());
        return;
    }
    QStringList commands;
    switch (dialog) {
    case DlgInsertPicture: commands = {QStringLiteral(".uno:InsertGraphic")}; break;
    case DlgFont: commands = {QStringLiteral(".uno:FontDialog")}; break;
    case DlgParagraph: commands = {QStringLiteral(".uno:ParagraphDialog")}; break;
    case DlgBorders: commands = {QStringLiteral(".uno:BorderDialog"), QStringLiteral(".uno:TableDialog")}; break;
    case DlgBullets: commands = {QStringLiteral(".uno:BulletsAndNumberingDialog")}; break;
    // Page set-up opens on the page's size and margins.
    case DlgPageSetup: commands = {QStringLiteral(".uno:PageSettingDialog"), QStringLiteral(".uno:PageDialog")}; break;
    case DlgHeaderFooter: commands = {QStringLiteral(".uno:PageDialog")}; break;
    case DlgPrint: commands = {QStringLiteral(".uno:Print")}; break;
    default: throw Error(QStringLiteral("不支持的对话框：%1").arg(dialog));
    }
    officeCall(m_office, QStringLiteral("无法打开对话框"), [&] {
        Reference<css::util::XURLTransformer> parser = css::util::URLTransformer::create(m_office->context());
        Reference<css::frame::XDispatchProvider> provider(d->frame, UNO_QUERY_THROW);
        for (const QString &command : commands) {
            css::util::URL url;
            url.Complete = ou(command);
            parser->parseStrict(url);
            Reference<css::frame::XDispatch> dispatch;
            {
                d->gate->setBypass(true);
                struct Reset { CommandGate *g; ~Reset() { g->setBypass(false); } } reset {d->gate.get()};
                dispatch = provider->queryDispatch(url, OUString(), 0);
            }
            if (dispatch.is()) {
                // One-way: the dialog runs in the office while our window stays live.
                dispatch->dispatch(url, {});
                return;
            }
        }
        throw Error(QStringLiteral("文字处理程序不能打开这个对话框。"));
    });
}

bool LibreOfficeHost::InPrintPreview() const
{
    return m_preview->isActive();
}

void LibreOfficeHost::ClosePrintPreview()
{
    m_preview->leave();
}

void LibreOfficeHost::restoreViewAfterPreview()
{
    if (!d->doc.is())
        return;
    const Reference<css::frame::XController> controller
        = officeCall(m_office, QStringLiteral("无法设置文档视图"), [&] { return d->model->getCurrentController(); });
    applyViewSettings(controller);
    hideChrome(false);
    hideSidebar(controller);
    officeCall(m_office, QStringLiteral("无法设置文档视图"), [&] {
        Reference<css::awt::XUserInputInterception> input(controller, UNO_QUERY);
        if (input.is()) {
            input->addMouseClickHandler(new ClickRelay(QPointer<LibreOfficeHost>(this)));
            input->addKeyHandler(new KeyRelay(QPointer<LibreOfficeHost>(this), controller));
        }
    });
    ActivateDocument();
}

} // namespace cf
