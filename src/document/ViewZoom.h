#pragma once

#include <com/sun/star/beans/XPropertySet.hpp>

#include <QMetaObject>
#include <QObject>
#include <QPointer>

class QProcessEnvironment;
class QScreen;
class QWidget;
class QWindow;

namespace cf {

// How large the office draws the page next to our interface.
//
// Our widgets are drawn at the device pixel ratio of their screen (2 on a
// screen at 200 %). The office draws its own interface and the page at the
// resolution it was started with (see officeDpi), so at zoom 100 an office
// started at 96 dpi shows the page half the size of everything around it on
// such a screen. The view's zoom makes up the difference.
namespace viewzoom {

// Writer's own bounds for a zoom value.
constexpr int MinimumPercent = 20;
constexpr int MaximumPercent = 600;

// The office zoom that shows the page at userZoom percent, relative to our
// interface, on a screen of device pixel ratio `ratio`, in an office whose
// own drawing is scaled by officeScale (its dpi / 96).
int officePercent(qreal ratio, int userZoom, qreal officeScale = 1.0);

// The resolution the office is started with so that its dialogs match our
// interface on a screen of that ratio, and the scale it then draws at.
int officeDpi(qreal ratio);
qreal scaleOfDpi(int dpi);
// Sets the office's resolution in the environment it is started with, for a
// screen of the ratio wanted (0: the primary screen's); a resolution the user
// set there stays. Returns the scale the office will draw at.
qreal prepareOfficeEnvironment(qreal wanted, QProcessEnvironment &env);

// The ratio a widget is drawn at (1 without one).
qreal ratioOf(const QWidget *widget);
// officePercent for the page shown in panel; a document shown nowhere keeps userZoom.
int percentFor(const QWidget *panel, int userZoom, qreal officeScale);

// Sets the view's zoom to percent and reads it back. The office's view
// settings (ZoomType, ZoomValue) are properties of its controller.
void apply(const css::uno::Reference<css::beans::XPropertySet> &viewSettings, int percent);
int current(const css::uno::Reference<css::beans::XPropertySet> &viewSettings);

} // namespace viewzoom

// Tells when the device pixel ratio a widget is drawn at changes: its window
// moved to a screen of another ratio, or the screen's own ratio changed.
class DevicePixelRatioWatch : public QObject
{
    Q_OBJECT
public:
    // Owned by widget.
    explicit DevicePixelRatioWatch(QWidget *widget);
    qreal ratio() const { return m_ratio; }

signals:
    void ratioChanged(qreal ratio);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void track();
    void check();

    QPointer<QWidget> m_widget;
    QPointer<QWindow> m_window;
    QPointer<QScreen> m_screen;
    QMetaObject::Connection m_windowScreen, m_screenDpi;
    qreal m_ratio;
};

} // namespace cf
