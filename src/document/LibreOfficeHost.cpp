#include "document/LibreOfficeHost.h"

#include "base/Error.h"
#include "base/FileSystem.h"
#include "base/WordCheck.h"
#include "base/WorkDir.h"
#include "document/EnclosedCharDialog.h"
#include "document/FindTextDialog.h"
#include "document/NativeFocus.h"
#include "document/OfficeDialogs.h"
#include "document/OfficePreview.h"
#include "document/OfficeProcess.h"
#include "document/RefusingHandler.h"
#include "document/UnoSupport.h"
#include "document/ViewZoom.h"

#include <functional>
#include <optional>

#include <QDir>
#include <QTimer>

#include <com/sun/star/awt/FontStrikeout.hpp>
#include <com/sun/star/awt/Key.hpp>
#include <com/sun/star/awt/KeyModifier.hpp>
#include <com/sun/star/awt/XKeyHandler.hpp>
#include <com/sun/star/awt/PosSize.hpp>
#include <com/sun/star/awt/Toolkit.hpp>
#include <com/sun/star/awt/XMouseClickHandler.hpp>
#include <com/sun/star/awt/XUserInputInterception.hpp>
#include <com/sun/star/awt/XSystemChildFactory.hpp>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/awt/XWindowPeer.hpp>
#include <com/sun/star/container/NoSuchElementException.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/XViewDataSupplier.hpp>
#include <com/sun/star/document/XDocumentInsertable.hpp>
#include <com/sun/star/drawing/PointSequenceSequence.hpp>
#include <com/sun/star/drawing/XDrawPageSupplier.hpp>
#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/frame/DispatchHelper.hpp>
#include <com/sun/star/frame/Frame.hpp>
#include <com/sun/star/frame/FrameAction.hpp>
#include <com/sun/star/frame/FrameSearchFlag.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XController2.hpp>
#include <com/sun/star/frame/XDispatch.hpp>
#include <com/sun/star/frame/XDispatchHelper.hpp>
#include <com/sun/star/beans/XMultiPropertySet.hpp>
#include <com/sun/star/frame/XDispatchProvider.hpp>
#include <com/sun/star/frame/XDispatchProviderInterception.hpp>
#include <com/sun/star/frame/XDispatchProviderInterceptor.hpp>
#include <com/sun/star/frame/XInterceptorInfo.hpp>
#include <com/sun/star/frame/XFrame2.hpp>
#include <com/sun/star/frame/XFrameActionListener.hpp>
#include <com/sun/star/frame/XFrames.hpp>
#include <com/sun/star/frame/XFramesSupplier.hpp>
#include <com/sun/star/frame/XLayoutManager.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStatusListener.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/graphic/GraphicProvider.hpp>
#include <com/sun/star/graphic/XGraphic.hpp>
#include <com/sun/star/graphic/XGraphicProvider.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/SystemDependent.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/table/BorderLine2.hpp>
#include <com/sun/star/table/BorderLineStyle.hpp>
#include <com/sun/star/text/TableColumnSeparator.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/text/HoriOrientation.hpp>
#include <com/sun/star/text/RelOrientation.hpp>
#include <com/sun/star/text/VertOrientation.hpp>
#include <com/sun/star/text/TextContentAnchorType.hpp>
#include <com/sun/star/text/WrapTextMode.hpp>
#include <com/sun/star/text/XBookmarksSupplier.hpp>
#include <com/sun/star/text/XPageCursor.hpp>
#include <com/sun/star/text/XParagraphCursor.hpp>
#include <com/sun/star/text/ControlCharacter.hpp>
#include <com/sun/star/style/BreakType.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/text/XTextRangeCompare.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <com/sun/star/text/XTextViewCursor.hpp>
#include <com/sun/star/text/XTextViewCursorSupplier.hpp>
#include <com/sun/star/ui/XSidebarProvider.hpp>
#include <com/sun/star/util/URL.hpp>
#include <com/sun/star/util/URLTransformer.hpp>
#include <com/sun/star/util/CloseVetoException.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <com/sun/star/util/XModifiable2.hpp>
#include <com/sun/star/util/XURLTransformer.hpp>
#include <com/sun/star/view/DocumentZoomType.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>
#include <com/sun/star/view/XViewCursor.hpp>
#include <com/sun/star/view/XViewSettingsSupplier.hpp>
#include <cppuhelper/implbase1.hxx>
#include <cppuhelper/implbase2.hxx>
#include <cppuhelper/weakref.hxx>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMetaObject>
#include <QFocusEvent>
#include <QResizeEvent>
#include <QShowEvent>
#include <QThread>

#include <atomic>
#include <mutex>

namespace cf {

using namespace cf::uno;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace {

const QString NoDocumentMessage = QStringLiteral("没有打开的文档。");
const QString NoCellMessage = QStringLiteral("请先把光标放在表格的单元格中。");

// The office's own commands behind each file command number.
QStringList commandsOf(int command)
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

class CommandGate;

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

// Sits in front of the document frame's command handling: Save becomes our
// saveRequested(), Close (Ctrl+F4 while the document has the keyboard) our
// closeRequested(), disabled file commands do nothing, Quit never reaches the
// office (it would end the process every window shares).
class CommandGate
    : public ::cppu::WeakImplHelper2<css::frame::XDispatchProviderInterceptor, css::frame::XInterceptorInfo>
{
public:
    // The commands the gate can take: the office asks it about these only. Asked
    // about every command, each of the hundreds the office looks up while it
    // loads a document would cross to us and back.
    Sequence<OUString> SAL_CALL getInterceptedURLs() override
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

    explicit CommandGate(QPointer<LibreOfficeHost> host)
        : m_save(new GateDispatch(host, "emitSaveRequested"))
        , m_close(new GateDispatch(host, "emitCloseRequested"))
    {
    }

    void setBlocked(const QSet<QString> &commands)
    {
        std::lock_guard lock(m_mutex);
        m_blocked = commands;
    }
    // Our own dispatches pass the gate.
    void setBypass(bool on) { m_bypass = on; }

    Reference<css::frame::XDispatch> SAL_CALL queryDispatch(const css::util::URL &url, const OUString &target,
                                                            sal_Int32 flags) override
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
    queryDispatches(const Sequence<css::frame::DispatchDescriptor> &requests) override
    {
        Sequence<Reference<css::frame::XDispatch>> result(requests.getLength());
        for (sal_Int32 i = 0; i < requests.getLength(); ++i)
            result.getArray()[i]
                = queryDispatch(requests[i].FeatureURL, requests[i].FrameName, requests[i].SearchFlags);
        return result;
    }

    Reference<css::frame::XDispatchProvider> SAL_CALL getSlaveDispatchProvider() override
    {
        std::lock_guard lock(m_mutex);
        return m_slave;
    }
    void SAL_CALL setSlaveDispatchProvider(const Reference<css::frame::XDispatchProvider> &p) override
    {
        std::lock_guard lock(m_mutex);
        m_slave = p;
    }
    Reference<css::frame::XDispatchProvider> SAL_CALL getMasterDispatchProvider() override
    {
        std::lock_guard lock(m_mutex);
        return m_master;
    }
    void SAL_CALL setMasterDispatchProvider(const Reference<css::frame::XDispatchProvider> &p) override
    {
        std::lock_guard lock(m_mutex);
        m_master = p;
    }

private:
    std::mutex m_mutex;
    QSet<QString> m_blocked;
    std::atomic<bool> m_bypass {false};
    Reference<css::frame::XDispatchProvider> m_slave, m_master;
    rtl::Reference<GateDispatch> m_save, m_close;
};

// The native window the office draws the document into.
//
// The office's window below it is foreign to Qt: the keyboard reaches it, and
// its input method context exists, only while the X focus is on it. So the
// panel holding Qt's focus means the X focus is on the office's window, and
// a focus move to one of our own widgets takes the X focus back.
class OfficePanel : public QWidget
{
public:
    explicit OfficePanel(QWidget *parent = nullptr)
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
    ~OfficePanel() override
    {
        // The office's window lives inside ours: it goes first.
        if (m_gone)
            m_gone();
    }
    void onGone(std::function<void()> f) { m_gone = std::move(f); }
    void setOfficeWindow(const Reference<css::awt::XWindow> &w)
    {
        m_window = w;
        fit();
        followEnabled();
    }
    void fit()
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
    // Whether showing the panel (its tab activated) gives the document the keyboard.
    void setFocusOnShow(bool on) { m_focusOnShow = on; }
    // The document takes the keyboard: at once when our window is the active
    // one, else when it becomes active again.
    void focusDocument()
    {
        if (!m_window.is() || !isVisible())
            return;
        if (hasFocus())
            giveKeyboard();
        else
            setFocus(Qt::OtherFocusReason);
    }

protected:
    void resizeEvent(QResizeEvent *e) override
    {
        QWidget::resizeEvent(e);
        fit();
    }
    void changeEvent(QEvent *e) override
    {
        QWidget::changeEvent(e);
        if (e->type() == QEvent::EnabledChange)
            followEnabled();
    }
    void focusInEvent(QFocusEvent *e) override
    {
        QWidget::focusInEvent(e);
        giveKeyboard();
    }
    void focusOutEvent(QFocusEvent *e) override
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
    void showEvent(QShowEvent *e) override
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

private:
    // The office's window is another program's X window: disabling ours (the
    // progress window does while a long run owns the document) does not reach
    // it, so the user's keys and clicks would go on into the document under the run.
    void followEnabled()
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
    std::function<Reference<css::awt::XWindow>()> m_component;

public:
    void onComponentWindow(std::function<Reference<css::awt::XWindow>()> f) { m_component = std::move(f); }

private:
    void giveKeyboard()
    {
        // Never take the keyboard from another application's window.
        if (m_window.is() && isVisible() && isActiveWindow())
            nativefocus::focusEmbedded(this);
    }

    Reference<css::awt::XWindow> m_window;
    std::function<void()> m_gone;
    bool m_focusOnShow = false;
    nativefocus::FocusArrivals m_arrivals;
};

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

// A read-only document laid out later is flagged again, and clearing the flag
// when it goes made the office tell all its views (10 ms a click); nothing can
// change in it, so it is kept from being flagged. True when the office can.
bool neverFlag(const Reference<css::util::XModifiable> &flag)
{
    const Reference<css::util::XModifiable2> fixed(flag, UNO_QUERY);
    if (!fixed.is())
        return false;
    fixed->disableSetModified();
    return true;
}

// The zoom a document's first view is given back as it loads (a percentage),
// or -1 when it is another kind of zoom or none is kept.
int storedZoom(const Reference<css::frame::XModel> &model)
{
    const Reference<css::document::XViewDataSupplier> supplier(model, UNO_QUERY);
    const Reference<css::container::XIndexAccess> views = supplier.is() ? supplier->getViewData() : nullptr;
    if (!views.is() || views->getCount() < 1)
        return -1;
    Sequence<css::beans::PropertyValue> view;
    if (!(views->getByIndex(0) >>= view))
        return -1;
    sal_Int16 type = -1;
    sal_Int16 factor = -1;
    for (const css::beans::PropertyValue &p : view) {
        if (p.Name == "ZoomType")
            p.Value >>= type;
        else if (p.Name == "ZoomFactor")
            p.Value >>= factor;
    }
    return type == 0 ? factor : -1; // 0: by percentage
}

QSet<QString> namesOf(const Reference<css::container::XNameAccess> &set)
{
    QSet<QString> names;
    for (const OUString &name : set->getElementNames())
        names.insert(qs(name));
    return names;
}

// Word cell names: "B3" is column 2, row 3.
bool splitCellName(const QString &name, int &column, int &row)
{
    int i = 0;
    column = -1;
    while (i < name.size() && name[i].isLetter()) {
        const QChar c = name[i];
        // The office counts A..Z, then a..z, then two letters.
        const int v = c.isUpper() ? c.unicode() - 'A' : 26 + c.unicode() - 'a';
        column = (column + 1) * 52 + v;
        ++i;
    }
    bool ok = false;
    row = name.mid(i).toInt(&ok);
    return ok && i > 0;
}

QString cellName(int column, int row) // both 0-based
{
    QString letters;
    int c = column;
    do {
        const int v = c % 52;
        letters.prepend(QChar(v < 26 ? 'A' + v : 'a' + v - 26));
        c = c / 52 - 1;
    } while (c >= 0);
    return letters + QString::number(row + 1);
}

} // namespace

struct LibreOfficeHost::Impl
{
    Reference<css::lang::XComponent> doc;
    Reference<css::frame::XModel> model;
    Reference<css::frame::XFrame> frame;
    Reference<css::awt::XWindow> container; // embedded mode: our system child
    rtl::Reference<CommandGate> gate;
    Reference<css::frame::XLayoutManager> chrome; // the frame's toolbars and bars
    bool menuHidden = false;                       // the frame's menu bar, since its first document
    // Embedded: a document closed for us that still fills the frame. The next
    // load replaces it, as the office's own loads into a frame do; without one
    // it goes with the frame once the event loop runs.
    Reference<css::lang::XComponent> outgoing;
    mutable OUString filter; // empty until known
    bool controllersLocked = false;
    bool neverFlagged = false; // read-only, and the office keeps it from being flagged
    // Kept for the document's life: each fetch would be one more round trip.
    mutable Reference<css::container::XNameAccess> marks;
    mutable Reference<css::lang::XMultiServiceFactory> serviceFactory;
    // What a load of ours set up from inside the load (see ViewWatch).
    struct Attached
    {
        bool loading = false;
        bool readOnly = false;
        bool relayed = false; // the view's clicks come to us
        Reference<css::frame::XController> view;
        Reference<css::frame::XModel> model;
        Reference<css::util::XModifiable> flag;
        Reference<css::beans::XMultiPropertySet> settings; // the view's
        bool zoomKept = false; // the zoom the document brings is ours
    } attached;
    // The bookmarks as loaded, for the pour that follows the load; dropped once
    // the event loop runs (the user may add or remove bookmarks from then on).
    std::optional<QSet<QString>> loadedNames;

    // The document's objects; the frame and what goes with it stay.
    void resetDocument()
    {
        doc.clear();
        model.clear();
        filter = OUString();
        controllersLocked = false;
        neverFlagged = false;
        marks.clear();
        serviceFactory.clear();
        attached = {};
        loadedNames.reset();
    }
    void reset()
    {
        resetDocument();
        frame.clear();
        container.clear();
        gate.clear();
        chrome.clear();
        menuHidden = false;
        outgoing.clear();
    }

    Reference<css::text::XTextDocument> text() const
    {
        return Reference<css::text::XTextDocument>(doc, UNO_QUERY_THROW);
    }
    Reference<css::text::XTextViewCursor> viewCursor() const
    {
        Reference<css::text::XTextViewCursorSupplier> s(model->getCurrentController(), UNO_QUERY_THROW);
        return s->getViewCursor();
    }
    Reference<css::lang::XMultiServiceFactory> factory() const
    {
        if (!serviceFactory.is())
            serviceFactory.set(doc, UNO_QUERY_THROW);
        return serviceFactory;
    }
    Reference<css::container::XNameAccess> bookmarks() const
    {
        if (!marks.is())
            marks = Reference<css::text::XBookmarksSupplier>(doc, UNO_QUERY_THROW)->getBookmarks();
        return marks;
    }

    // Tables of the body in the order they appear.
    Reference<css::text::XTextTable> table(int n) const
    {
        Reference<css::container::XEnumerationAccess> access(text()->getText(), UNO_QUERY_THROW);
        Reference<css::container::XEnumeration> e = access->createEnumeration();
        int seen = 0;
        while (e->hasMoreElements()) {
            Reference<css::lang::XServiceInfo> info(e->nextElement(), UNO_QUERY);
            if (info.is() && info->supportsService(OUString("com.sun.star.text.TextTable")) && ++seen == n)
                return Reference<css::text::XTextTable>(info, UNO_QUERY_THROW);
        }
        throw Error(QStringLiteral("文档中没有第 %1 个表格。").arg(n));
    }

    Reference<css::table::XCell> cell(int n, int row, int column) const
    {
        if (row < 1 || column < 1)
            throw Error(QStringLiteral("表格 %1 没有第 %2 行第 %3 列的单元格。").arg(n).arg(row).arg(column));
        Reference<css::text::XTextTable> t = table(n);
        try {
            Reference<css::table::XCellRange> range(t, UNO_QUERY_THROW);
            return range->getCellByPosition(column - 1, row - 1);
        } catch (const css::uno::Exception &) {
            // Rows of a table with merged cells have their own cell counts.
            Reference<css::table::XCell> c = t->getCellByName(ou(cellName(column - 1, row - 1)));
            if (c.is())
                return c;
        }
        throw Error(QStringLiteral("表格 %1 没有第 %2 行第 %3 列的单元格。").arg(n).arg(row).arg(column));
    }
};

// ---------------------------------------------------------------------------

static OfficeProcess *s_shared = nullptr;

OfficeProcess *LibreOfficeHost::startShared(const QString &profileDir)
{
    if (!s_shared) {
        OfficeProcess::Options options;
        options.profileDir = profileDir;
        options.headless = QGuiApplication::platformName() != QLatin1String("xcb");
        s_shared = new OfficeProcess(options, QCoreApplication::instance());
    }
    s_shared->start();
    return s_shared;
}

void LibreOfficeHost::endShared()
{
    delete s_shared;
    s_shared = nullptr;
}

OfficeProcess *LibreOfficeHost::sharedOffice()
{
    return s_shared ? s_shared : startShared();
}

LibreOfficeHost::LibreOfficeHost(OfficeProcess *office, Mode mode, QObject *parent)
    : DocumentHost(parent)
    , m_office(office)
    , m_mode(mode)
    , d(std::make_unique<Impl>())
{
    if (m_mode == Mode::Embedded
        && (office->isHeadless() || QGuiApplication::platformName() != QLatin1String("xcb")))
        m_mode = Mode::Hidden; // nothing to embed into
    connect(office, &OfficeProcess::lost, this, &LibreOfficeHost::onOfficeLost);
    connect(office, &OfficeProcess::ready, this, &LibreOfficeHost::onOfficeReady);
    m_preview = new OfficePreview(office, this);
    connect(m_preview, &OfficePreview::changed, this, &DocumentHost::printPreviewChanged);
    // Back from the preview the office has made a new view: set it up as ours.
    connect(m_preview, &OfficePreview::viewRestored, this, [this] { restoreViewAfterPreview(); });
    m_dialogs = new OfficeDialogs(office, this);
}

LibreOfficeHost::~LibreOfficeHost()
{
    try {
        CloseDocument();
        closeFrame();
    } catch (...) {
    }
    delete m_panel.data();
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

Reference<css::lang::XComponent> LibreOfficeHost::document() const
{
    return d->doc;
}

bool LibreOfficeHost::HasDocument() const
{
    return d->doc.is();
}

void LibreOfficeHost::ensureOffice()
{
    if (m_office->isReady())
        return;
    if (!m_office->waitUntilReady(ReadyWaitMs)) {
        const QString why = m_office->errorString();
        throw Error(why.isEmpty() ? OfficeProcess::notRunningMessage() : why);
    }
}

void LibreOfficeHost::requireDocument() const
{
    if (!d->doc.is())
        throw Error(NoDocumentMessage);
}

void LibreOfficeHost::emitSaveRequested()
{
    emit saveRequested();
}

void LibreOfficeHost::emitCloseRequested()
{
    emit closeRequested();
}

void LibreOfficeHost::onOfficeLost()
{
    if (d->doc.is() || !m_path.isEmpty())
        m_lostPath = m_path;
    m_restartPending = true;
    m_preview->detach();
    m_dialogs->officeLost();
    d->reset();
    m_path.clear();
    if (m_panel)
        static_cast<OfficePanel *>(m_panel.data())->setOfficeWindow({});
}

void LibreOfficeHost::onOfficeReady()
{
    if (!m_restartPending)
        return;
    m_restartPending = false;
    QString message;
    const QString path = m_lostPath;
    m_lostPath.clear();
    if (!path.isEmpty()) {
        message = QStringLiteral("文字处理程序意外退出，已重新启动。");
        const bool wasLocked = m_locked;
        try {
            setDocumentName(m_shownName);
            OpenDocument(path);
            if (wasLocked)
                ProtectDocument(1, 1, m_lockPassword);
            message += QStringLiteral("文档已按最后一次保存的内容重新打开，此后未保存的修改已丢失。");
        } catch (const Error &e) {
            message += QStringLiteral("文档无法重新打开：") + e.message();
        }
    }
    emit officeRestarted(message);
}

void LibreOfficeHost::OpenDocument(const QString &path)
{
    openDocument(path, false, QString());
}

void LibreOfficeHost::OpenLockedDocument(const QString &path, const QString &password)
{
    openDocument(path, true, password);
}

QString LibreOfficeHost::shownName(const QString &path) const
{
    return documentName().isEmpty() ? QFileInfo(path).fileName() : documentName();
}

void LibreOfficeHost::openDocument(const QString &path, bool locked, const QString &password)
{
    // The name is for this load and the document it brings; the next load
    // names its own.
    const QString name = shownName(path);
    setDocumentName(QString());
    m_shownName = name;
    if (!QFileInfo(path).isFile())
        throw Error(QStringLiteral("找不到“%1”的文档文件").arg(name));
    ensureOffice();
    CloseDocument();
    loadDocument(path, locked);
    m_path = QFileInfo(path).absoluteFilePath();
    m_source = m_path;
    m_locked = locked;
    if (locked)
        m_lockPassword = password;
    m_changedBeforeLock = false;
    updateGate();
    // A document shown for editing takes the keyboard, so that the office's
    // input method context is there before the first key.
    if (auto *p = static_cast<OfficePanel *>(m_panel.data())) {
        p->setFocusOnShow(!locked && m_openTakesKeyboard);
        if (!locked && m_openTakesKeyboard)
            p->focusDocument();
    }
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

void LibreOfficeHost::closeOutgoing()
{
    // Still there when no load followed the close: the frame goes with it.
    if (d->outgoing.is() && !d->doc.is())
        closeFrame();
}

void LibreOfficeHost::closeOfficeDocument(const Reference<css::lang::XComponent> &doc)
{
    OfficeProcess::CallGuard guard(m_office);
    try {
        try {
            Reference<css::util::XCloseable>(doc, UNO_QUERY_THROW)->close(true);
        } catch (const css::util::CloseVetoException &) {
            doc->dispose();
        }
    } catch (const css::lang::DisposedException &) {
        // Closed already, or the office is gone: either way nothing is left to close.
    } catch (const css::uno::Exception &) {
        m_office->isAlive(); // lets the supervisor notice a dead office
    }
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

void LibreOfficeHost::loadDocument(const QString &path, bool readOnly)
{
    const QString what = QStringLiteral("无法打开“%1”").arg(m_shownName);
    // Whatever the office would ask in the load (a password, whether to
    // repair) is answered "cancel": a question behind the embedded frame held
    // the window until the watchdog ended the office.
    auto *handler = new RefusingHandler;
    const Reference<css::task::XInteractionHandler> refusing(handler);
    const auto failed = [&] {
        return handler->passwordAsked ? Error(word::describe(word::Verdict::Encrypted, m_shownName)) : Error(what);
    };
    // The office opens an empty file as plain text that never reports a change,
    // so typing into it would be lost: an empty file starts a new Word document
    // instead, which SaveDocument writes over that file.
    const bool blank = QFileInfo(path).size() == 0;
    const OUString url = blank ? OUString("private:factory/swriter") : loadUrl(path);
    // The office shows its chrome for a moment on every load before our view
    // settings hide it again; the panel keeps its last picture until then.
    std::optional<nativefocus::Curtain> curtain;
    // Asked for once: each call right after a load waits for the office.
    Reference<css::frame::XController> controller;
    if (m_mode == Mode::Embedded && m_panel)
        curtain.emplace(m_panel.data());
    officeCall(m_office, what, [&] {
        // Embedded, the document loads into the frame whose chrome is off: over
        // the document just closed, or into a new frame.
        const bool embedded = m_mode == Mode::Embedded;
        Sequence<css::beans::PropertyValue> args
            = props({prop("Hidden", Any(!embedded)),
                     // Documents come from project files and imports: never run their macros.
                     prop("MacroExecutionMode", Any(css::document::MacroExecMode::NEVER_EXECUTE)),
                     prop("ReadOnly", Any(readOnly)), prop("PickListEntry", Any(false)),
                     prop("InteractionHandler", Any(refusing))});
        Reference<css::lang::XComponent> doc;
        if (embedded) {
            ensureFrame();
            d->attached = {};
            d->attached.readOnly = readOnly;
            d->attached.loading = true;
            try {
                doc = Reference<css::frame::XComponentLoader>(d->frame, UNO_QUERY_THROW)
                          ->loadComponentFromURL(url, OUString("_self"), 0, args);
            } catch (const css::lang::DisposedException &) {
                closeFrame();
                throw;
            } catch (const css::uno::Exception &) {
                // A frame the failed load left in an unknown state is not reused.
                closeFrame();
                if (handler->passwordAsked)
                    throw failed();
                throw;
            }
            d->attached.loading = false;
            // A refused password leaves the frame with what it held before, and
            // the load hands that back: it is not this document.
            if (!doc.is() || handler->passwordAsked) {
                closeFrame();
                throw failed();
            }
            // The load has closed the document it replaced.
            d->outgoing.clear();
        } else {
            try {
                doc = m_office->desktop()->loadComponentFromURL(url, OUString("_blank"), 0, args);
            } catch (const css::lang::DisposedException &) {
                throw;
            } catch (const css::uno::Exception &) {
                if (handler->passwordAsked)
                    throw failed();
                throw;
            }
            if (doc.is() && handler->passwordAsked) {
                closeOfficeDocument(doc);
                doc.clear();
            }
            if (!doc.is())
                throw failed();
        }
        // A view set up inside the load is a text document's.
        Reference<css::frame::XModel> model = d->attached.model;
        if (!model.is()) {
            model.set(doc, UNO_QUERY_THROW);
            if (!Reference<css::text::XTextDocument>(doc, UNO_QUERY).is()) {
                d->doc = doc;
                d->model = model;
                closeComponent();
                throw Error(what + QStringLiteral("：不是文字文档"));
            }
        }
        d->doc = doc;
        d->model = model;
        if (embedded) {
            controller = d->attached.view.is() ? d->attached.view : model->getCurrentController();
        } else {
            d->frame = model->getCurrentController()->getFrame();
            d->gate = new CommandGate(QPointer<LibreOfficeHost>(this));
            Reference<css::frame::XDispatchProviderInterception>(d->frame, UNO_QUERY_THROW)
                ->registerDispatchProviderInterceptor(
                    Reference<css::frame::XDispatchProviderInterceptor>(d->gate.get()));
        }
        // The filter the file was read with is asked for when first stored.
        if (blank)
            d->filter = OUString("MS Word 97");
    });
    updateGate();
    if (m_mode == Mode::Embedded) {
        if (!d->attached.view.is())
            setUpView(controller);
        else if (!d->attached.zoomKept) // the office puts the document's own zoom back late in the load
            applyViewSettings(controller, d->attached.settings);
        // Turned on again late in every load: off before the curtain lifts.
        hideChrome(true);
        m_dialogs->watch(panel()->window());
    } else {
        applyViewSettings(controller);
    }
    // The settings a click sets again right after the load hold already; once
    // the user can have changed the view (the event loop ran), they are set again.
    m_viewJustApplied = true;
    QTimer::singleShot(0, this, [this] {
        m_viewJustApplied = false;
        d->loadedNames.reset();
    });
    officeCall(m_office, what, [&] {
        // Loading a Word file can leave the document flagged (fields, layout);
        // a read-only one was kept from it inside the load.
        if (!d->neverFlagged) {
            const Reference<css::util::XModifiable> flag
                = d->attached.flag.is() ? d->attached.flag : Reference<css::util::XModifiable>(d->doc, UNO_QUERY_THROW);
            flag->setModified(false);
            if (readOnly)
                d->neverFlagged = neverFlag(flag);
        }
        d->attached = {};
        if (m_updatesOff > 0 && !d->controllersLocked) {
            d->model->lockControllers();
            d->controllersLocked = true;
        }
        if (m_mode == Mode::Embedded)
            static_cast<OfficePanel *>(panel())->setOfficeWindow(d->container);
    });
}

void LibreOfficeHost::ensureScratch()
{
    if (m_scratch && m_scratch->isValid())
        return;
    // Inside the working folder, or named with the process id: either way what
    // a killed run left is removed at the next start (WorkDir::removeLeftovers).
    const QString pattern = WorkDir::path().isEmpty()
                                ? QDir::temp().filePath(WorkDir::LinkFolderPrefix
                                                        + QString::number(QCoreApplication::applicationPid())
                                                        + QStringLiteral("-XXXXXX"))
                                : WorkDir::path() + QStringLiteral("host-XXXXXX");
    m_scratch = std::make_unique<QTemporaryDir>(pattern);
}

OUString LibreOfficeHost::loadUrl(const QString &path)
{
    // Our files are named *.tmp, and without a known suffix the office tries
    // its filters one by one (12-16 ms a load). Loaded through a link named as
    // its bytes say, the file gets that filter first; the office still checks
    // it and goes on to the others when it does not fit. What is stored goes
    // to the file itself.
    const QFileInfo file(path);
    QFile bytes(path);
    const QString suffix = bytes.open(QIODevice::ReadOnly) ? fs::wordSuffixOf(bytes.read(80)) : QString();
    if (suffix.isEmpty() || file.suffix().compare(suffix, Qt::CaseInsensitive) == 0)
        return fileUrl(path);
    ensureScratch();
    // In a folder of their own: no link can stand where a real file does.
    const QString links = m_scratch->filePath(QStringLiteral("links"));
    const QString link = links + QLatin1Char('/') + file.completeBaseName() + QLatin1Char('.') + suffix;
    if (!m_scratch->isValid() || !QDir().mkpath(links))
        return fileUrl(path);
    QFile::remove(link);
    if (!QFile::link(file.absoluteFilePath(), link))
        return fileUrl(path);
    return fileUrl(link);
}

void LibreOfficeHost::onViewAttached(const Reference<css::frame::XFrame> &frame) noexcept
{
    Impl::Attached &attached = d->attached;
    if (!attached.loading || attached.view.is())
        return;
    try {
        const Reference<css::frame::XController> controller = frame->getController();
        const Reference<css::frame::XModel> model
            = controller.is() ? controller->getModel() : Reference<css::frame::XModel>();
        // Anything but a text document is refused once the load is back.
        if (!model.is() || !Reference<css::text::XTextDocument>(model, UNO_QUERY).is())
            return;
        setUpView(controller);
        attached.zoomKept = storedZoom(model) == viewzoom::percentFor(m_panel, m_zoom, m_office->interfaceScale());
        attached.flag.set(model, UNO_QUERY_THROW);
        if (attached.readOnly) {
            attached.flag->setModified(false);
            d->neverFlagged = neverFlag(attached.flag);
        } else {
            // A document for editing gets the pour next: its bookmarks are
            // read here, where a call does not wait on the office.
            d->marks = Reference<css::text::XBookmarksSupplier>(model, UNO_QUERY_THROW)->getBookmarks();
            d->loadedNames = namesOf(d->marks);
        }
        attached.view = controller;
        attached.model = model;
    } catch (...) {
        // Not to be thrown into the office's load: the view is set up after it.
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

OUString LibreOfficeHost::storeFilter() const
{
    static const QStringList keep {QStringLiteral("MS Word 97"), QStringLiteral("MS Word 2007 XML"),
                                   QStringLiteral("writer8"), QStringLiteral("OpenDocument Text Flat XML"),
                                   QStringLiteral("Rich Text Format"), QStringLiteral("Office Open XML Text")};
    if (d->filter.isEmpty() && d->model.is())
        for (const css::beans::PropertyValue &a : d->model->getArgs())
            if (a.Name == "FilterName")
                a.Value >>= d->filter;
    // An empty or unknown file becomes a Word file.
    return keep.contains(qs(d->filter)) ? d->filter : OUString("MS Word 97");
}

void LibreOfficeHost::SaveDocument()
{
    requireDocument();
    if (m_locked) {
        // Nothing can change while locked; only changes from before the lock wait.
        if (m_changedBeforeLock) {
            QFile::remove(m_path);
            if (!QFile::copy(m_source, m_path))
                throw Error(QStringLiteral("无法保存“%1”").arg(m_shownName));
            m_changedBeforeLock = false;
        }
        return;
    }
    officeCall(m_office, QStringLiteral("无法保存“%1”").arg(m_shownName), [&] {
        const OUString filter = storeFilter();
        Reference<css::frame::XStorable>(d->doc, UNO_QUERY_THROW)
            ->storeToURL(fileUrl(m_path), props({prop("FilterName", Any(filter)), prop("Overwrite", Any(true))}));
        Reference<css::util::XModifiable>(d->doc, UNO_QUERY_THROW)->setModified(false);
        d->filter = filter;
    });
    m_source = m_path;
}

void LibreOfficeHost::SaveCopyAs(const QString &path)
{
    requireDocument();
    officeCall(m_office, QStringLiteral("无法保存文档"), [&] {
        Reference<css::frame::XStorable>(d->doc, UNO_QUERY_THROW)
            ->storeToURL(fileUrl(path), props({prop("FilterName", Any(storeFilter())), prop("Overwrite", Any(true))}));
    });
}

void LibreOfficeHost::closeComponent()
{
    m_preview->detach();
    if (!d->doc.is())
        return;
    const Reference<css::lang::XComponent> doc = d->doc;
    if (m_mode == Mode::Embedded && d->frame.is() && !d->outgoing.is()) {
        // The document stays in its frame, out of our hands, until the next
        // load replaces it (a click from one document to the next) or the
        // event loop runs: making and closing a frame for each document cost
        // as much as the load. What it held has been stored or given up, so the
        // office must not ask about it when it goes.
        OfficeProcess::CallGuard guard(m_office);
        bool kept = true;
        try {
            if (d->controllersLocked)
                d->model->unlockControllers();
            // Asked first, and not at all when it cannot be flagged: each call
            // waits for whatever the office is doing.
            const Reference<css::util::XModifiable> modifiable(doc, UNO_QUERY_THROW);
            if (!d->neverFlagged && modifiable->isModified())
                modifiable->setModified(false);
        } catch (const css::uno::Exception &) {
            kept = false;
        }
        if (kept) {
            d->resetDocument();
            d->outgoing = doc;
            if (m_panel)
                static_cast<OfficePanel *>(m_panel.data())->setOfficeWindow({});
            QMetaObject::invokeMethod(this, &LibreOfficeHost::closeOutgoing, Qt::QueuedConnection);
            return;
        }
    }
    // A document that cannot wait goes now; embedded, its frame goes with it.
    d->resetDocument();
    if (m_panel)
        static_cast<OfficePanel *>(m_panel.data())->setOfficeWindow({});
    closeOfficeDocument(doc);
    if (m_mode == Mode::Embedded)
        closeFrame();
    else
        d->reset();
}

void LibreOfficeHost::CloseDocument()
{
    if (auto *p = static_cast<OfficePanel *>(m_panel.data()))
        p->setFocusOnShow(false);
    closeComponent();
    m_path.clear();
    m_source.clear();
    m_locked = false;
    m_changedBeforeLock = false;
}

void LibreOfficeHost::updateGate()
{
    if (!d->gate.is())
        return;
    QSet<QString> blocked;
    for (int c : m_disabledCommands)
        for (const QString &u : commandsOf(c))
            blocked.insert(u);
    // The office's own "edit document" would undo the lock.
    if (m_locked)
        blocked.insert(QStringLiteral(".uno:EditDoc"));
    d->gate->setBlocked(blocked);
}

void LibreOfficeHost::requireEditable() const
{
    requireDocument();
    if (m_locked)
        throw Error(QStringLiteral("文档已锁定，不能修改。"));
}

bool LibreOfficeHost::IsModified()
{
    if (!d->doc.is())
        return false;
    if (m_changedBeforeLock)
        return true;
    if (d->neverFlagged)
        return false;
    return officeCall(m_office, QStringLiteral("无法读取文档状态"), [&] {
        return bool(Reference<css::util::XModifiable>(d->doc, UNO_QUERY_THROW)->isModified());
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

// ---------------------------------------------------------------------------

void LibreOfficeHost::SetBookmarkText(const QString &bookmark, const QString &value, const QString &mode)
{
    requireDocument();
    if (mode != GetMarkMode && m_locked && BookmarkExists(bookmark))
        throw Error(QStringLiteral("文档已锁定，不能修改。"));
    officeCall(m_office, QStringLiteral("无法写入书签 %1").arg(bookmark), [&] {
        const OUString name = ou(bookmark);
        css::uno::Any found;
        try {
            found = d->bookmarks()->getByName(name);
        } catch (const css::container::NoSuchElementException &) {
            return; // the form has no such field
        }
        Reference<css::text::XTextContent> mark(found, UNO_QUERY_THROW);
        Reference<css::text::XTextRange> anchor = mark->getAnchor();
        if (mode == GetMarkMode) {
            Reference<css::text::XTextViewCursor> vc = d->viewCursor();
            vc->gotoRange(anchor->getStart(), false);
            vc->gotoRange(anchor->getEnd(), true);
            return;
        }
        // Already holding that text: writing it again would only mark the
        // document changed, and a document the user just looked at must not
        // be stored back.
        const OUString current = anchor->getString();
        if (current == ou(value))
            return;
        // A bookmark over some text keeps spanning what replaces it; only a
        // collapsed one (or an empty value) needs a bookmark made anew, as
        // the new text would land beside the old mark.
        if (!value.isEmpty() && current.getLength() > 0) {
            anchor->setString(ou(value));
            return;
        }
        Reference<css::text::XText> text = anchor->getText();
        Reference<css::text::XTextCursor> cursor = text->createTextCursorByRange(anchor);
        cursor->setString(ou(value));
        text->removeTextContent(mark);
        Reference<css::text::XTextContent> fresh(
            d->factory()->createInstance(OUString("com.sun.star.text.Bookmark")), UNO_QUERY_THROW);
        Reference<css::container::XNamed>(fresh, UNO_QUERY_THROW)->setName(name);
        text->insertTextContent(asRange(cursor), fresh, true);
    });
}

QString LibreOfficeHost::BookmarkText(const QString &name)
{
    requireDocument();
    return officeCall(m_office, QStringLiteral("无法读取书签 %1").arg(name), [&] {
        Reference<css::container::XNameAccess> marks = d->bookmarks();
        if (!marks->hasByName(ou(name)))
            return QString();
        Reference<css::text::XTextContent> mark(marks->getByName(ou(name)), UNO_QUERY_THROW);
        return qs(mark->getAnchor()->getString());
    });
}

std::optional<QSet<QString>> LibreOfficeHost::BookmarkNames()
{
    requireDocument();
    if (d->loadedNames)
        return d->loadedNames;
    return officeCall(m_office, QStringLiteral("无法读取书签"),
                      [&] { return std::optional<QSet<QString>>(namesOf(d->bookmarks())); });
}

bool LibreOfficeHost::BookmarkExists(const QString &name)
{
    requireDocument();
    return officeCall(m_office, QStringLiteral("无法读取书签 %1").arg(name), [&] {
        return bool(d->bookmarks()->hasByName(ou(name)));
    });
}

void LibreOfficeHost::ProtectDocument(int on, int kind, const QString &password)
{
    Q_UNUSED(kind); // there is one kind: no editing at all
    requireDocument();
    const bool lock = on != 0;
    if (!lock && m_locked && password != m_lockPassword)
        throw Error(QStringLiteral("密码不正确，文档没有解除保护。"));
    if (lock == m_locked)
        return;
    // The document is shown again from its file, read-only or editable; the
    // file itself is not touched. Changes not yet stored wait in a private
    // copy until the next SaveDocument.
    QString source = m_source;
    bool changed = m_changedBeforeLock;
    if (lock && IsModified()) {
        ensureScratch();
        source = m_scratch->filePath(QStringLiteral("locked.") + QFileInfo(m_path).fileName());
        officeCall(m_office, QStringLiteral("无法锁定文档"), [&] {
            Reference<css::frame::XStorable>(d->doc, UNO_QUERY_THROW)
                ->storeToURL(fileUrl(source), props({prop("FilterName", Any(storeFilter())),
                                                     prop("Overwrite", Any(true))}));
        });
        changed = true;
    }
    const bool screenOff = d->controllersLocked;
    closeComponent();
    d->controllersLocked = false;
    Q_UNUSED(screenOff);
    loadDocument(source, lock);
    m_source = source;
    m_locked = lock;
    m_changedBeforeLock = lock && changed;
    if (lock)
        m_lockPassword = password;
    if (!lock && changed)
        officeCall(m_office, QStringLiteral("无法解除文档的锁定"), [&] {
            Reference<css::util::XModifiable>(d->doc, UNO_QUERY_THROW)->setModified(true);
        });
    updateGate();
    // Shown again in a new window: the keyboard goes along if it was there.
    if (auto *p = static_cast<OfficePanel *>(m_panel.data())) {
        p->setFocusOnShow(!lock && m_openTakesKeyboard);
        if (p->hasFocus())
            p->focusDocument();
    }
}

// An empty paragraph at the body's end to insert at: the last one when it is
// empty, else a new one (added is then true).
static Reference<css::text::XTextCursor> emptyEnd(const Reference<css::text::XText> &body, bool &added)
{
    Reference<css::text::XTextCursor> cursor = body->createTextCursor();
    cursor->gotoEnd(false);
    added = !Reference<css::text::XParagraphCursor>(cursor, UNO_QUERY_THROW)->isStartOfParagraph();
    if (added)
        body->insertControlCharacter(asRange(cursor), css::text::ControlCharacter::PARAGRAPH_BREAK, false);
    return cursor;
}

// The body's paragraphs and tables, in order.
static std::vector<Reference<css::beans::XPropertySet>> bodyElements(const Reference<css::text::XText> &body)
{
    std::vector<Reference<css::beans::XPropertySet>> elements;
    Reference<css::container::XEnumeration> e
        = Reference<css::container::XEnumerationAccess>(body, UNO_QUERY_THROW)->createEnumeration();
    while (e->hasMoreElements())
        elements.emplace_back(e->nextElement(), UNO_QUERY);
    return elements;
}

// What was inserted into the empty paragraph at `at` (0-based among the
// body's elements) starts a page: a form put after a record prints on pages
// of its own, not from the middle of the record's last page. The paragraph
// inserted at stays before it, empty; one made for the insertion goes again.
static void startPageAfter(const Reference<css::text::XText> &body, size_t at, bool added)
{
    const std::vector<Reference<css::beans::XPropertySet>> elements = bodyElements(body);
    if (at + 1 >= elements.size())
        return;
    if (elements[at + 1].is())
        setProp(elements[at + 1], "BreakType", css::style::BreakType_PAGE_BEFORE);
    Reference<css::text::XTextRange> empty(elements[at], UNO_QUERY);
    if (added && empty.is() && empty->getString().isEmpty())
        Reference<css::lang::XComponent>(empty, UNO_QUERY_THROW)->dispose();
}

void LibreOfficeHost::InsertFile(const QString &path, int position)
{
    Q_UNUSED(position);
    requireEditable();
    if (!QFileInfo(path).isFile())
        throw Error(QStringLiteral("找不到文档：%1").arg(path));
    officeCall(m_office, QStringLiteral("无法插入文档 %1").arg(QFileInfo(path).fileName()), [&] {
        Reference<css::text::XText> body = d->text()->getText();
        bool added = false;
        Reference<css::text::XTextCursor> cursor = emptyEnd(body, added);
        const size_t at = bodyElements(body).size() - 1;
        Reference<css::document::XDocumentInsertable>(cursor, UNO_QUERY_THROW)
            ->insertDocumentFromURL(fileUrl(path), {});
        startPageAfter(body, at, added);
    });
}

// ---------------------------------------------------------------------------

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

void LibreOfficeHost::SeekFooter()
{
    requireDocument();
    officeCall(m_office, QStringLiteral("无法转到页脚"), [&] {
        Reference<css::text::XTextViewCursor> vc = d->viewCursor();
        const OUString styleName = getProp<OUString>(propsOf(vc), "PageStyleName");
        Reference<css::style::XStyleFamiliesSupplier> families(d->doc, UNO_QUERY_THROW);
        Reference<css::container::XNameAccess> pageStyles(
            families->getStyleFamilies()->getByName(OUString("PageStyles")), UNO_QUERY_THROW);
        Reference<css::beans::XPropertySet> style(pageStyles->getByName(styleName), UNO_QUERY_THROW);
        if (!getProp<bool>(style, "FooterIsOn")) {
            // Showing a footer the page does not have yet adds one, as Word does.
            if (m_locked)
                throw Error(QStringLiteral("文档已锁定，不能添加页脚。"));
            setProp(style, "FooterIsOn", true);
        }
        Reference<css::text::XText> footer = getProp<Reference<css::text::XText>>(style, "FooterText");
        if (!footer.is())
            throw Error(QStringLiteral("本页没有页脚。"));
        vc->gotoRange(footer->getStart(), false);
    });
}

void LibreOfficeHost::InsertAfter(const QString &text)
{
    requireEditable();
    officeCall(m_office, QStringLiteral("无法插入文字"), [&] {
        Reference<css::text::XTextViewCursor> vc = d->viewCursor();
        Reference<css::text::XText> where = vc->getText();
        Reference<css::text::XTextRange> start = vc->getStart();
        Reference<css::text::XTextCursor> cursor = where->createTextCursorByRange(vc->getEnd());
        where->insertString(asRange(cursor), ou(text), true);
        // As in Word the selection grows over the inserted text.
        vc->gotoRange(start, false);
        vc->gotoRange(cursor->getEnd(), true);
    });
}

void LibreOfficeHost::SetDoubleStrikeThrough(bool on)
{
    requireEditable();
    officeCall(m_office, QStringLiteral("无法设置删除线"), [&] {
        setProp(propsOf(d->viewCursor()), "CharStrikeout",
                sal_Int16(on ? css::awt::FontStrikeout::DOUBLE : css::awt::FontStrikeout::NONE));
    });
}

void LibreOfficeHost::MoveDown()
{
    requireDocument();
    officeCall(m_office, QStringLiteral("无法移动光标"), [&] { Reference<css::view::XViewCursor>(d->viewCursor(), UNO_QUERY_THROW)->goDown(1, false); });
}

static void moveCell(LibreOfficeHost::Impl &d, int step)
{
    Reference<css::text::XTextViewCursor> vc = d.viewCursor();
    Reference<css::beans::XPropertySet> at = propsOf(vc);
    Reference<css::text::XTextTable> table = getProp<Reference<css::text::XTextTable>>(at, "TextTable");
    Reference<css::table::XCell> cell = getProp<Reference<css::table::XCell>>(at, "Cell");
    if (!table.is() || !cell.is())
        throw Error(NoCellMessage);
    const OUString current = getProp<OUString>(propsOf(cell), "CellName");
    const Sequence<OUString> names = table->getCellNames();
    sal_Int32 index = -1;
    for (sal_Int32 i = 0; i < names.getLength(); ++i)
        if (names[i] == current)
            index = i;
    const sal_Int32 next = index + step;
    if (index < 0 || next < 0 || next >= names.getLength())
        return; // Word stays put at either end of the table
    Reference<css::text::XText> target(table->getCellByName(names[next]), UNO_QUERY_THROW);
    // The whole cell content is selected, as a move by cell does in Word.
    vc->gotoRange(target->getStart(), false);
    vc->gotoRange(target->getEnd(), true);
}

void LibreOfficeHost::MoveLeftCell()
{
    requireDocument();
    officeCall(m_office, QStringLiteral("无法移动到左边的单元格"), [&] { moveCell(*d, -1); });
}

void LibreOfficeHost::MoveRightCell()
{
    requireDocument();
    officeCall(m_office, QStringLiteral("无法移动到右边的单元格"), [&] { moveCell(*d, +1); });
}

int LibreOfficeHost::SelectionTablesCount()
{
    requireDocument();
    return officeCall(m_office, QStringLiteral("无法读取选定内容"), [&] {
        Reference<css::text::XTextViewCursor> vc = d->viewCursor();
        if (getProp<Reference<css::text::XTextTable>>(propsOf(vc), "TextTable").is())
            return 1;
        if (vc->isCollapsed())
            return 0;
        // A selection in the body over whole tables: count those it covers.
        Reference<css::text::XText> body = d->text()->getText();
        Reference<css::text::XTextRangeCompare> compare(body, UNO_QUERY_THROW);
        Reference<css::container::XEnumeration> e
            = Reference<css::container::XEnumerationAccess>(body, UNO_QUERY_THROW)->createEnumeration();
        int count = 0;
        while (e->hasMoreElements()) {
            Reference<css::lang::XServiceInfo> info(e->nextElement(), UNO_QUERY);
            if (!info.is() || !info->supportsService(OUString("com.sun.star.text.TextTable")))
                continue;
            try {
                Reference<css::text::XTextRange> range
                    = Reference<css::text::XTextContent>(info, UNO_QUERY_THROW)->getAnchor();
                // compareRegionStarts(a, b) > 0 when a starts before b.
                if (compare->compareRegionStarts(range, vc->getEnd()) >= 0
                    && compare->compareRegionEnds(vc->getStart(), range) >= 0)
                    ++count;
            } catch (const css::lang::IllegalArgumentException &) {
            }
        }
        return count;
    });
}

void LibreOfficeHost::SetTableCellText(int table, int row, int column, const QString &text)
{
    requireEditable();
    officeCall(m_office, QStringLiteral("无法写入表格"), [&] {
        Reference<css::text::XText>(d->cell(table, row, column), UNO_QUERY_THROW)->setString(ou(text));
    });
}

QString LibreOfficeHost::TableCellText(int table, int row, int column)
{
    requireDocument();
    return officeCall(m_office, QStringLiteral("无法读取表格"), [&] {
        return qs(Reference<css::text::XText>(d->cell(table, row, column), UNO_QUERY_THROW)->getString());
    });
}

// The column and row (0-based) of a cell named as in a table without merged
// or split cells ("B3"); false for any other name.
static bool cellPosition(const OUString &name, sal_Int32 &column, sal_Int32 &row)
{
    sal_Int32 i = 0, c = 0, r = 0;
    for (; i < name.getLength(); ++i) {
        const sal_Unicode ch = name[i];
        if (ch >= 'A' && ch <= 'Z')
            c = c * 52 + (ch - 'A') + 1;
        else if (ch >= 'a' && ch <= 'z')
            c = c * 52 + (ch - 'a') + 27;
        else
            break;
    }
    if (i == 0 || i == name.getLength())
        return false;
    for (; i < name.getLength(); ++i) {
        if (name[i] < '0' || name[i] > '9' || r > 100000)
            return false;
        r = r * 10 + (name[i] - '0');
    }
    if (r < 1)
        return false;
    column = c - 1;
    row = r - 1;
    return true;
}

// The rows written in one call over the cell range they fill, which is what
// the cursor's cell-by-cell path gives in a plain grid whose target cells are
// empty. False, with nothing written, in any other table.
static bool fillTableAt(LibreOfficeHost::Impl &d, const QString &bookmark, const std::vector<QStringList> &rows)
{
    const OUString name = ou(bookmark);
    if (d.loadedNames ? !d.loadedNames->contains(bookmark) : !d.bookmarks()->hasByName(name))
        return false;
    const qsizetype width = rows.empty() ? 0 : rows.front().size();
    for (const QStringList &cells : rows)
        if (cells.size() != width)
            return false;
    Reference<css::text::XTextContent> mark(d.bookmarks()->getByName(name), UNO_QUERY_THROW);
    const Reference<css::beans::XPropertySet> at = propsOf(mark->getAnchor());
    const Reference<css::text::XTextTable> table = getProp<Reference<css::text::XTextTable>>(at, "TextTable");
    const Reference<css::table::XCell> cell = getProp<Reference<css::table::XCell>>(at, "Cell");
    if (!table.is() || !cell.is())
        return false;
    if (width == 0)
        return true;
    sal_Int32 column = 0, row = 0;
    if (!cellPosition(getProp<OUString>(propsOf(cell), "CellName"), column, row))
        return false;
    // Merged or split cells: the cursor's moves follow another order.
    const sal_Int32 rowCount = table->getRows()->getCount();
    const sal_Int32 columnCount = table->getColumns()->getCount();
    if (table->getCellNames().getLength() != rowCount * columnCount || column + width > columnCount)
        return false;
    const sal_Int32 count = sal_Int32(std::min<qint64>(qint64(rows.size()), rowCount - row));
    if (count <= 0)
        return true;
    const Reference<css::sheet::XCellRangeData> range(
        Reference<css::table::XCellRange>(table, UNO_QUERY_THROW)
            ->getCellRangeByPosition(column, row, column + sal_Int32(width) - 1, row + count - 1),
        UNO_QUERY_THROW);
    // Text already there would be kept before what the cursor types.
    for (const Sequence<css::uno::Any> &cells : range->getDataArray())
        for (const css::uno::Any &value : cells) {
            OUString text;
            if (value.hasValue() && !((value >>= text) && text.isEmpty()))
                return false;
        }
    Sequence<Sequence<css::uno::Any>> data(count);
    for (sal_Int32 r = 0; r < count; ++r) {
        Sequence<css::uno::Any> cells(static_cast<sal_Int32>(width));
        for (sal_Int32 c = 0; c < sal_Int32(width); ++c)
            cells.getArray()[c] <<= ou(rows[size_t(r)][c]);
        data.getArray()[r] = cells;
    }
    range->setDataArray(data);
    return true;
}

void LibreOfficeHost::FillTableAtBookmark(const QString &bookmark, const std::vector<QStringList> &rows)
{
    requireEditable();
    if (!officeCall(m_office, QStringLiteral("无法写入表格"), [&] { return fillTableAt(*d, bookmark, rows); }))
        DocumentHost::FillTableAtBookmark(bookmark, rows);
}

void LibreOfficeHost::RenewOffice()
{
    if (!m_office->isRenewable() || d->doc.is())
        return;
    m_preview->detach();
    m_dialogs->officeLost();
    d->reset();
    if (!m_office->renew())
        throw Error(m_office->errorString().isEmpty() ? OfficeProcess::notRunningMessage() : m_office->errorString());
}

void LibreOfficeHost::SetScreenUpdating(bool on)
{
    if (!on) {
        if (++m_updatesOff > 1 || !d->doc.is() || d->controllersLocked)
            return;
        officeCall(m_office, QStringLiteral("无法暂停屏幕更新"), [&] { d->model->lockControllers(); });
        d->controllersLocked = true;
        return;
    }
    if (m_updatesOff == 0)
        return;
    if (--m_updatesOff > 0 || !d->doc.is() || !d->controllersLocked)
        return;
    d->controllersLocked = false;
    officeCall(m_office, QStringLiteral("无法恢复屏幕更新"), [&] { d->model->unlockControllers(); });
}

// ---------------------------------------------------------------------------

static Reference<css::graphic::XGraphic> loadGraphic(OfficeProcess *office, const QString &file)
{
    if (!QFileInfo(file).isFile())
        throw Error(QStringLiteral("找不到图片文件：%1").arg(file));
    Reference<css::graphic::XGraphicProvider> provider = css::graphic::GraphicProvider::create(office->context());
    Reference<css::graphic::XGraphic> graphic
        = provider->queryGraphic(props({prop("URL", Any(fileUrl(file)))}));
    if (!graphic.is())
        throw Error(QStringLiteral("无法读取图片文件：%1").arg(file));
    return graphic;
}

// A picture over the text where it is put: its left edge at the character,
// centred on the character's height. Offsets from the character and its line
// (taken downwards from the line's top, upwards for positive values), with the
// picture inside the table cell it is put in: a Word file keeps all of these,
// while the office's default (centred in the paragraph) comes back from a
// Word file centred on the page.
static void placeOnLine(const Reference<css::beans::XPropertySet> &p, const css::awt::Size &size, float charPoints)
{
    const sal_Int32 charHeight = sal_Int32(charPoints * 2540 / 72);
    setProp(p, "HoriOrient", css::text::HoriOrientation::NONE);
    setProp(p, "HoriOrientRelation", css::text::RelOrientation::CHAR);
    setProp(p, "HoriOrientPosition", sal_Int32(0));
    setProp(p, "VertOrient", css::text::VertOrientation::NONE);
    setProp(p, "VertOrientRelation", css::text::RelOrientation::TEXT_LINE);
    setProp(p, "VertOrientPosition", sal_Int32((size.Height - charHeight) / 2));
    setProp(p, "IsFollowingTextFlow", true);
}

// The room a picture at the cursor has: its table cell's text width, or the
// page's text width and height (1/100 mm). Zero where it cannot be told.
static css::awt::Size roomAt(LibreOfficeHost::Impl &d, const Reference<css::text::XTextCursor> &at)
{
    Reference<css::beans::XPropertySet> p = propsOf(at);
    Reference<css::beans::XPropertySet> page(
        Reference<css::container::XNameAccess>(
            Reference<css::style::XStyleFamiliesSupplier>(d.doc, UNO_QUERY_THROW)->getStyleFamilies()->getByName(
                OUString("PageStyles")),
            UNO_QUERY_THROW)
            ->getByName(getProp<OUString>(p, "PageStyleName")),
        UNO_QUERY_THROW);
    css::awt::Size room(getProp<sal_Int32>(page, "Width") - getProp<sal_Int32>(page, "LeftMargin")
                            - getProp<sal_Int32>(page, "RightMargin"),
                        getProp<sal_Int32>(page, "Height") - getProp<sal_Int32>(page, "TopMargin")
                            - getProp<sal_Int32>(page, "BottomMargin"));
    // Header and footer take their height from the body's.
    for (const auto &[on, height] : {std::pair {"HeaderIsOn", "HeaderHeight"}, std::pair {"FooterIsOn", "FooterHeight"}})
        if (getProp<bool>(page, on))
            room.Height -= getProp<sal_Int32>(page, height);
    Reference<css::text::XTextTable> table = getProp<Reference<css::text::XTextTable>>(p, "TextTable");
    Reference<css::table::XCell> cell = getProp<Reference<css::table::XCell>>(p, "Cell");
    int column = 0, row = 0;
    if (!table.is() || !cell.is() || !splitCellName(qs(getProp<OUString>(propsOf(cell), "CellName")), column, row))
        return room;
    // Within the row's column separators, as a share of the table's width.
    Reference<css::beans::XPropertySet> tableProps = propsOf(table);
    const sal_Int32 tableWidth = getProp<sal_Int32>(tableProps, "Width");
    const sal_Int16 relSum = qMax<sal_Int16>(getProp<sal_Int16>(tableProps, "TableColumnRelativeSum"), 1);
    Reference<css::beans::XPropertySet> rowProps(table->getRows()->getByIndex(row - 1), UNO_QUERY_THROW);
    const auto seps = getProp<Sequence<css::text::TableColumnSeparator>>(rowProps, "TableColumnSeparators");
    const sal_Int32 left = column == 0 ? 0 : (column - 1 < seps.getLength() ? seps[column - 1].Position : relSum);
    const sal_Int32 right = column < seps.getLength() ? seps[column].Position : relSum;
    Reference<css::beans::XPropertySet> cellProps = propsOf(cell);
    room.Width = sal_Int32(qint64(right - left) * tableWidth / relSum) - getProp<sal_Int32>(cellProps, "LeftBorderDistance")
        - getProp<sal_Int32>(cellProps, "RightBorderDistance");
    return room;
}

// A picture shrunk, in its proportions, to fit the room; never enlarged.
static css::awt::Size fitted(css::awt::Size size, const css::awt::Size &room)
{
    if (room.Width > 0 && size.Width > room.Width) {
        size.Height = sal_Int32(qint64(size.Height) * room.Width / size.Width);
        size.Width = room.Width;
    }
    if (room.Height > 0 && size.Height > room.Height) {
        size.Width = sal_Int32(qint64(size.Width) * room.Height / size.Height);
        size.Height = room.Height;
    }
    return size;
}

static void insertPicture(LibreOfficeHost::Impl &d, OfficeProcess *office, const QString &file, bool behind)
{
    Reference<css::graphic::XGraphic> graphic = loadGraphic(office, file);
    Reference<css::beans::XPropertySet> info(graphic, UNO_QUERY_THROW);
    css::awt::Size size = getProp<css::awt::Size>(info, "Size100thMM");
    if (size.Width <= 0 || size.Height <= 0) {
        const css::awt::Size px = getProp<css::awt::Size>(info, "SizePixel");
        size = css::awt::Size(px.Width * 2540 / 96, px.Height * 2540 / 96);
    }
    Reference<css::text::XTextContent> object(
        d.factory()->createInstance(OUString("com.sun.star.text.TextGraphicObject")), UNO_QUERY_THROW);
    Reference<css::beans::XPropertySet> p = propsOf(object);
    setProp(p, "Graphic", graphic);
    setProp(p, "AnchorType", behind ? css::text::TextContentAnchorType_AT_CHARACTER
                                    : css::text::TextContentAnchorType_AS_CHARACTER);
    if (behind) {
        setProp(p, "Surround", css::text::WrapTextMode_THROUGH);
        setProp(p, "Opaque", false);
    }
    setProp(p, "Width", size.Width);
    setProp(p, "Height", size.Height);
    Reference<css::text::XTextViewCursor> vc = d.viewCursor();
    Reference<css::text::XText> text = vc->getText();
    Reference<css::text::XTextCursor> at = text->createTextCursorByRange(vc->getStart());
    if (behind) {
        placeOnLine(p, size, getProp<float>(propsOf(at), "CharHeight"));
    } else {
        // A picture in the text is cut off by its cell or page where it is larger.
        const css::awt::Size fit = fitted(size, roomAt(d, at));
        setProp(p, "Width", fit.Width);
        setProp(p, "Height", fit.Height);
    }
    text->insertTextContent(asRange(at), object, false);
}

void LibreOfficeHost::AddInlinePicture(const QString &file)
{
    requireEditable();
    officeCall(m_office, QStringLiteral("无法插入图片"), [&] { insertPicture(*d, m_office, file, false); });
}

void LibreOfficeHost::AddPictureBehindText(const QString &file)
{
    requireEditable();
    officeCall(m_office, QStringLiteral("无法插入图片"), [&] { insertPicture(*d, m_office, file, true); });
}

// ---------------------------------------------------------------------------

QString LibreOfficeHost::diagonalShapeName(const QString &cell, Diagonal which)
{
    return QStringLiteral("CFDiagonal%1_%2").arg(which == DiagonalDown ? QStringLiteral("Down") : QStringLiteral("Up"), cell);
}

namespace {

// Top edge of a cell in layout coordinates (1/100 mm from the document's top).
sal_Int32 cellTop(const Reference<css::text::XTextViewCursor> &vc, const Reference<css::table::XCell> &cell)
{
    Reference<css::beans::XPropertySet> p = propsOf(cell);
    const sal_Int16 orient = getProp<sal_Int16>(p, "VertOrient");
    if (orient != 0)
        setProp(p, "VertOrient", sal_Int16(0)); // measure with the text at the top
    Reference<css::text::XText> text(cell, UNO_QUERY_THROW);
    vc->gotoRange(text->getStart(), false);
    Reference<css::beans::XPropertySet> para = propsOf(vc);
    const sal_Int32 y = vc->getPosition().Y - getProp<sal_Int32>(para, "ParaTopMargin")
        - getProp<sal_Int32>(p, "TopBorderDistance");
    if (orient != 0)
        setProp(p, "VertOrient", orient);
    return y;
}

} // namespace

void LibreOfficeHost::SetCellDiagonal(Diagonal which, bool on)
{
    requireEditable();
    officeCall(m_office, on ? QStringLiteral("无法画斜线") : QStringLiteral("无法抹去斜线"), [&] {
        Reference<css::text::XTextViewCursor> vc = d->viewCursor();
        Reference<css::beans::XPropertySet> at = propsOf(vc);
        Reference<css::text::XTextTable> table = getProp<Reference<css::text::XTextTable>>(at, "TextTable");
        Reference<css::table::XCell> cell = getProp<Reference<css::table::XCell>>(at, "Cell");
        if (!table.is() || !cell.is())
            throw Error(NoCellMessage);
        const QString name = qs(getProp<OUString>(propsOf(cell), "CellName"));
        const OUString shapeName = ou(diagonalShapeName(name, which));

        Reference<css::drawing::XShapes> page(
            Reference<css::drawing::XDrawPageSupplier>(d->doc, UNO_QUERY_THROW)->getDrawPage(), UNO_QUERY_THROW);
        // One line per cell and direction: drawing again replaces ours, removing
        // touches nothing else.
        // Ours are known by name and by the cell they are anchored in (tables
        // have no stable names in Word files).
        for (sal_Int32 i = page->getCount() - 1; i >= 0; --i) {
            Reference<css::container::XNamed> shape(page->getByIndex(i), UNO_QUERY);
            if (!shape.is() || shape->getName() != shapeName)
                continue;
            Reference<css::text::XTextContent> content(shape, UNO_QUERY);
            if (!content.is())
                continue;
            Reference<css::text::XTextRange> anchor = content->getAnchor();
            if (!anchor.is())
                continue;
            Reference<css::beans::XPropertySet> where
                = propsOf(anchor->getText()->createTextCursorByRange(anchor));
            if (getProp<Reference<css::text::XTextTable>>(where, "TextTable") == table)
                page->remove(Reference<css::drawing::XShape>(shape, UNO_QUERY_THROW));
        }
        if (!on)
            return;

        // Geometry of the cell: width from the row's column separators, height
        // from the laid-out tops of this row and the next.
        int column = 0, row = 0;
        if (!splitCellName(name, column, row))
            throw Error(NoCellMessage);
        Reference<css::text::XTextRange> selStart = vc->getStart(), selEnd = vc->getEnd();
        Reference<css::beans::XPropertySet> tableProps = propsOf(table);
        const sal_Int32 tableWidth = getProp<sal_Int32>(tableProps, "Width");
        const sal_Int16 relSum = getProp<sal_Int16>(tableProps, "TableColumnRelativeSum");
        Reference<css::beans::XPropertySet> rowProps(table->getRows()->getByIndex(row - 1), UNO_QUERY_THROW);
        const auto seps = getProp<Sequence<css::text::TableColumnSeparator>>(rowProps, "TableColumnSeparators");
        const sal_Int32 left = column == 0 ? 0 : (column - 1 < seps.getLength() ? seps[column - 1].Position : relSum);
        const sal_Int32 right = column < seps.getLength() ? seps[column].Position : relSum;
        const sal_Int32 width = sal_Int32(qint64(right - left) * tableWidth / qMax<sal_Int32>(relSum, 1));

        Reference<css::text::XText> cellText(cell, UNO_QUERY_THROW);
        vc->gotoRange(cellText->getStart(), false);
        const sal_Int32 paraTop = vc->getPosition().Y - getProp<sal_Int32>(propsOf(vc), "ParaTopMargin");
        const sal_Int32 paraLeft = getProp<sal_Int32>(propsOf(vc), "ParaLeftMargin");
        const sal_Int32 top = cellTop(vc, cell);
        sal_Int32 height = getProp<sal_Int32>(rowProps, "Height");
        Reference<css::table::XCell> below = table->getCellByName(ou(cellName(column, row)));
        if (below.is()) {
            height = cellTop(vc, below) - top;
        } else if (getProp<bool>(rowProps, "IsAutoHeight")) {
            // Last row: up to the end of its tallest content.
            sal_Int32 bottom = top + height;
            const Sequence<OUString> names = table->getCellNames();
            for (const OUString &n : names) {
                int c = 0, r = 0;
                if (!splitCellName(qs(n), c, r) || r != row)
                    continue;
                Reference<css::text::XText> t(table->getCellByName(n), UNO_QUERY_THROW);
                vc->gotoRange(t->getEnd(), false);
                const sal_Int32 lineBottom = vc->getPosition().Y
                    + sal_Int32(getProp<float>(propsOf(vc), "CharHeight") * 2540 / 72 * 1.2)
                    + getProp<sal_Int32>(propsOf(t), "BottomBorderDistance");
                bottom = qMax(bottom, lineBottom);
            }
            height = bottom - top;
        }
        vc->gotoRange(selStart, false);
        vc->gotoRange(selEnd, true);

        const sal_Int32 leftDistance = getProp<sal_Int32>(propsOf(cell), "LeftBorderDistance");
        Reference<css::drawing::XShape> line(
            d->factory()->createInstance(OUString("com.sun.star.drawing.LineShape")), UNO_QUERY_THROW);
        Reference<css::beans::XPropertySet> lp = propsOf(line);
        setProp(lp, "AnchorType", css::text::TextContentAnchorType_AT_CHARACTER);
        Reference<css::text::XTextCursor> anchor = cellText->createTextCursorByRange(cellText->getStart());
        cellText->insertTextContent(asRange(anchor), Reference<css::text::XTextContent>(line, UNO_QUERY_THROW), false);
        Sequence<css::awt::Point> points(2);
        points.getArray()[0] = which == DiagonalDown ? css::awt::Point(0, 0) : css::awt::Point(0, height);
        points.getArray()[1] = which == DiagonalDown ? css::awt::Point(width, height) : css::awt::Point(width, 0);
        css::drawing::PointSequenceSequence polygon(1);
        polygon.getArray()[0] = points;
        setProp(lp, "PolyPolygon", polygon);
        setProp(lp, "Surround", css::text::WrapTextMode_THROUGH);
        setProp(lp, "Opaque", true);
        setProp(lp, "IsFollowingTextFlow", true);
        setProp(lp, "HoriOrient", sal_Int16(0));
        setProp(lp, "HoriOrientRelation", css::text::RelOrientation::FRAME);
        setProp(lp, "HoriOrientPosition", -(leftDistance + paraLeft));
        setProp(lp, "VertOrient", sal_Int16(0));
        setProp(lp, "VertOrientRelation", css::text::RelOrientation::FRAME);
        setProp(lp, "VertOrientPosition", top - paraTop);
        setProp(lp, "LineColor", sal_Int32(0));
        setProp(lp, "LineWidth", sal_Int32(18));
        Reference<css::container::XNamed>(line, UNO_QUERY_THROW)->setName(shapeName);
    });
}

// ---------------------------------------------------------------------------

// The selection as a cursor of the text it lies in: the view cursor's own text
// is empty, and setting it does nothing, while the selection is in a table.
static Reference<css::text::XTextCursor> selectionCursor(const Reference<css::text::XTextViewCursor> &vc)
{
    Reference<css::text::XTextCursor> c = vc->getText()->createTextCursorByRange(vc->getStart());
    if (vc->isCollapsed())
        c->goRight(1, true);
    else
        c->gotoRange(vc->getEnd(), true);
    return c;
}

QString LibreOfficeHost::SelectionText()
{
    requireDocument();
    return officeCall(m_office, QStringLiteral("无法读取选定内容"), [&] {
        return qs(selectionCursor(d->viewCursor())->getString());
    });
}

void LibreOfficeHost::EncloseSelection(EncloseStyle style)
{
    requireEditable();
    officeCall(m_office, QStringLiteral("无法设置带圈文字"), [&] {
        Reference<css::text::XTextViewCursor> vc = d->viewCursor();
        Reference<css::text::XTextCursor> selection = selectionCursor(vc);
        const QString text = qs(selection->getString());
        if (text.isEmpty())
            throw Error(QStringLiteral("请先选定要加圈的文字。"));
        const QString circled = enclosedForm(text);
        if (style == EncloseStyle::Circled && !circled.isEmpty()) {
            selection->setString(ou(circled));
        } else {
            css::table::BorderLine2 line;
            line.Color = 0;
            line.LineStyle = css::table::BorderLineStyle::SOLID;
            line.LineWidth = 18;
            line.OuterLineWidth = 18;
            Reference<css::beans::XPropertySet> p = propsOf(selection);
            for (const char *side : {"CharTopBorder", "CharBottomBorder", "CharLeftBorder", "CharRightBorder"})
                setProp(p, side, line);
            setProp(p, "CharBorderDistance", sal_Int32(35));
        }
        // The enclosed text stays selected.
        vc->gotoRange(selection->getStart(), false);
        vc->gotoRange(selection->getEnd(), true);
    });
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
