#pragma once

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace cf::nativefocus {

// The X keyboard focus between our windows and the office's window, which hangs
// below a panel's native window. Qt does not know that window: typing reaches
// it, and its input method context exists, only while the X focus is on it.
// Every call does nothing (and answers false) without an X connection.

// Gives the keyboard to the office's window inside panel; false when there is
// none that can take it (not shown yet, or no X).
bool focusEmbedded(const QWidget *panel);

// True while the keyboard is on a window inside panel (not on the panel's own).
bool embeddedHasFocus(const QWidget *panel);

// True when widget, or an ancestor below its top-level, has a native window.
bool hasOwnWindow(const QWidget *widget);

// True while the X focus is on widget's own native window.
bool holdsFocus(const QWidget *widget);

// Gives the keyboard to the top-level window of widget.
void focusTopLevel(const QWidget *widget);
// Gives the keyboard to the nearest window of widget's own (its top-level
// when it has none).
void focusWidget(const QWidget *widget);

// While it lives, a window of ours lies over the office's inside panel and is
// never painted: the screen keeps showing what it showed when the curtain came,
// whatever the office draws below it. Nothing without X or a native panel.
class Curtain
{
public:
    explicit Curtain(const QWidget *panel);
    ~Curtain();
    Curtain(const Curtain &) = delete;
    Curtain &operator=(const Curtain &) = delete;

private:
    unsigned m_window = 0;
};

// Calls arrived() from the event loop whenever the X focus comes to, or passes
// through, panel's top-level window or panel's own window: the office hands its
// focus to our top-level when it wants the keyboard but believes it has none.
// Calls takenBelow() (when given) whenever the X focus leaves a window of
// ours: the office takes it by itself when it maps a document's window.
class FocusArrivals : public QAbstractNativeEventFilter
{
public:
    FocusArrivals(QWidget *panel, std::function<void()> arrived, std::function<void()> takenBelow = {});
    ~FocusArrivals() override;
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    QPointer<QWidget> m_panel;
    std::function<void()> m_arrived;
    std::function<void()> m_takenBelow;
};

} // namespace cf::nativefocus
