#include "document/ViewZoom.h"

#include "document/UnoSupport.h"

#include <com/sun/star/view/DocumentZoomType.hpp>

#include <QEvent>
#include <QGuiApplication>
#include <QProcessEnvironment>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace cf {

namespace viewzoom {

int officePercent(qreal ratio, int userZoom, qreal officeScale)
{
    if (!(ratio > 0))
        ratio = 1;
    if (!(officeScale > 0))
        officeScale = 1;
    const double percent = std::round(userZoom * ratio / officeScale);
    if (percent < MinimumPercent)
        return MinimumPercent;
    if (percent > MaximumPercent)
        return MaximumPercent;
    return int(percent);
}

int officeDpi(qreal ratio)
{
    if (!(ratio > 0))
        ratio = 1;
    return int(std::lround(96 * ratio));
}

qreal scaleOfDpi(int dpi)
{
    return dpi > 0 ? dpi / 96.0 : 1.0;
}

qreal prepareOfficeEnvironment(qreal wanted, QProcessEnvironment &env)
{
    // The X11 plugin of the office honours this one resolution for its fonts,
    // dialogs and pages alike.
    const QString name = QStringLiteral("SAL_FORCEDPI");
    bool ok = false;
    const int own = env.value(name).toInt(&ok);
    if (ok && own > 0)
        return scaleOfDpi(own);
    qreal ratio = wanted;
    if (!(ratio > 0)) {
        const QScreen *screen = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
            ? QGuiApplication::primaryScreen() : nullptr;
        ratio = screen ? screen->devicePixelRatio() : 1.0;
    }
    const int dpi = officeDpi(ratio);
    env.insert(name, QString::number(dpi));
    return scaleOfDpi(dpi);
}

qreal ratioOf(const QWidget *widget)
{
    return widget ? widget->devicePixelRatioF() : 1.0;
}

int percentFor(const QWidget *panel, int userZoom, qreal officeScale)
{
    return panel ? officePercent(ratioOf(panel), userZoom, officeScale) : userZoom;
}

void apply(const css::uno::Reference<css::beans::XPropertySet> &viewSettings, int percent)
{
    uno::setProp(viewSettings, "ZoomType", css::view::DocumentZoomType::BY_VALUE);
    uno::setProp(viewSettings, "ZoomValue", sal_Int16(percent));
}

int current(const css::uno::Reference<css::beans::XPropertySet> &viewSettings)
{
    return uno::getProp<sal_Int16>(viewSettings, "ZoomValue");
}

} // namespace viewzoom

DevicePixelRatioWatch::DevicePixelRatioWatch(QWidget *widget)
    : QObject(widget)
    , m_widget(widget)
    , m_ratio(viewzoom::ratioOf(widget))
{
    widget->installEventFilter(this);
    track();
}

bool DevicePixelRatioWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_widget) {
        switch (event->type()) {
        case QEvent::ParentChange:
        case QEvent::WinIdChange:
        case QEvent::Show:
        case QEvent::ScreenChangeInternal:
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
        case QEvent::DevicePixelRatioChange:
#endif
            track();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

// Follows the window the widget is in and the screen that window is on.
void DevicePixelRatioWatch::track()
{
    if (!m_widget)
        return;
    QWindow *window = m_widget->window()->windowHandle();
    if (window != m_window) {
        disconnect(m_windowScreen);
        m_window = window;
        if (window)
            m_windowScreen = connect(window, &QWindow::screenChanged, this, [this] { track(); });
    }
    QScreen *screen = m_window ? m_window->screen() : m_widget->screen();
    if (screen != m_screen) {
        disconnect(m_screenDpi);
        m_screen = screen;
        // A screen's ratio follows its logical resolution (a changed system scale).
        if (screen)
            m_screenDpi = connect(screen, &QScreen::logicalDotsPerInchChanged, this, [this] { check(); });
    }
    check();
}

void DevicePixelRatioWatch::check()
{
    if (!m_widget)
        return;
    const qreal now = viewzoom::ratioOf(m_widget);
    if (qFuzzyCompare(now, m_ratio))
        return;
    m_ratio = now;
    emit ratioChanged(now);
}

} // namespace cf
