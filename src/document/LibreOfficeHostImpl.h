#pragma once

// The host's private parts, shared by its source files: LibreOfficeHost.cpp
// (the document's lifetime and load), OfficeFrame.cpp (panel, frame and view),
// CommandGate.cpp and WriterEditing.cpp. Not included outside src/document.
#include "document/CommandGate.h"
#include "document/LibreOfficeHost.h"
#include "document/NativeFocus.h"
#include "document/OfficeProcess.h"
#include "document/UnoSupport.h"

#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/beans/XMultiPropertySet.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XLayoutManager.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/text/XBookmarksSupplier.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <com/sun/star/text/XTextViewCursor.hpp>
#include <com/sun/star/text/XTextViewCursorSupplier.hpp>
#include <com/sun/star/util/XModifiable.hpp>

#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace cf {

// The native window the office draws the document into.
//
// The office's window below it is foreign to Qt: the keyboard reaches it, and
// its input method context exists, only while the X focus is on it. So the
// panel holding Qt's focus means the X focus is on the office's window, and
// a focus move to one of our own widgets takes the X focus back.
class OfficePanel : public QWidget
{
public:
    explicit OfficePanel(QWidget *parent = nullptr);
    ~OfficePanel() override;
    void onGone(std::function<void()> f) { m_gone = std::move(f); }
    void setOfficeWindow(const css::uno::Reference<css::awt::XWindow> &w);
    void fit();
    // Whether showing the panel (its tab activated) gives the document the keyboard.
    void setFocusOnShow(bool on) { m_focusOnShow = on; }
    // The document takes the keyboard: at once when our window is the active
    // one, else when it becomes active again.
    void focusDocument();
    void onComponentWindow(std::function<css::uno::Reference<css::awt::XWindow>()> f) { m_component = std::move(f); }

protected:
    void resizeEvent(QResizeEvent *e) override;
    void changeEvent(QEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    // The office's window is another program's X window: disabling ours (the
    // progress window does while a long run owns the document) does not reach
    // it, so the user's keys and clicks would go on into the document under the run.
    void followEnabled();
    void giveKeyboard();

    std::function<css::uno::Reference<css::awt::XWindow>()> m_component;
    css::uno::Reference<css::awt::XWindow> m_window;
    std::function<void()> m_gone;
    bool m_focusOnShow = false;
    nativefocus::FocusArrivals m_arrivals;
};

inline QSet<QString> namesOf(const css::uno::Reference<css::container::XNameAccess> &set)
{
    QSet<QString> names;
    for (const rtl::OUString &name : set->getElementNames())
        names.insert(uno::qs(name));
    return names;
}

struct LibreOfficeHost::Impl
{
    css::uno::Reference<css::lang::XComponent> doc;
    css::uno::Reference<css::frame::XModel> model;
    css::uno::Reference<css::frame::XFrame> frame;
    css::uno::Reference<css::awt::XWindow> container; // embedded mode: our system child
    rtl::Reference<CommandGate> gate;
    css::uno::Reference<css::frame::XLayoutManager> chrome; // the frame's toolbars and bars
    bool menuHidden = false;                       // the frame's menu bar, since its first document
    // Embedded: a document closed for us that still fills the frame. The next
    // load replaces it, as the office's own loads into a frame do; without one
    // it goes with the frame once the event loop runs.
    css::uno::Reference<css::lang::XComponent> outgoing;
    mutable rtl::OUString filter; // empty until known
    bool controllersLocked = false;
    bool neverFlagged = false; // read-only, and the office keeps it from being flagged
    // Kept for the document's life: each fetch would be one more round trip.
    mutable css::uno::Reference<css::container::XNameAccess> marks;
    mutable css::uno::Reference<css::lang::XMultiServiceFactory> serviceFactory;
    // What a load of ours set up from inside the load (see ViewWatch).
    struct Attached
    {
        bool loading = false;
        bool readOnly = false;
        bool relayed = false; // the view's clicks come to us
        css::uno::Reference<css::frame::XController> view;
        css::uno::Reference<css::frame::XModel> model;
        css::uno::Reference<css::util::XModifiable> flag;
        css::uno::Reference<css::beans::XMultiPropertySet> settings; // the view's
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
        filter = rtl::OUString();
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

    css::uno::Reference<css::text::XTextDocument> text() const
    {
        return css::uno::Reference<css::text::XTextDocument>(doc, css::uno::UNO_QUERY_THROW);
    }
    css::uno::Reference<css::text::XTextViewCursor> viewCursor() const
    {
        css::uno::Reference<css::text::XTextViewCursorSupplier> s(model->getCurrentController(), css::uno::UNO_QUERY_THROW);
        return s->getViewCursor();
    }
    css::uno::Reference<css::lang::XMultiServiceFactory> factory() const
    {
        if (!serviceFactory.is())
            serviceFactory.set(doc, css::uno::UNO_QUERY_THROW);
        return serviceFactory;
    }
    css::uno::Reference<css::container::XNameAccess> bookmarks() const
    {
        if (!marks.is())
            marks = css::uno::Reference<css::text::XBookmarksSupplier>(doc, css::uno::UNO_QUERY_THROW)->getBookmarks();
        return marks;
    }

    // Tables of the body in the order they appear (1-based), and their cells.
    css::uno::Reference<css::text::XTextTable> table(int n) const;
    css::uno::Reference<css::table::XCell> cell(int n, int row, int column) const;
};

} // namespace cf
