#include "shell/Splash.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>
#include <QTimer>

#include <utility>

namespace cf {

TFrmSplash::TFrmSplash(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TFrmSplash"));
    setFixedSize(480, 260);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer); // a coarse timer may fire a little early
    connect(m_timer, &QTimer::timeout, this, [this] { m_fired = true; });
    m_timer->start(MinimumShowMs);
}

void TFrmSplash::waitMinimum(const std::function<void()> &meanwhile)
{
    if (meanwhile) {
        if (!m_onScreen && !m_fired) {
            QEventLoop loop;
            connect(this, &TFrmSplash::shownOnScreen, &loop, &QEventLoop::quit);
            connect(m_timer, &QTimer::timeout, &loop, &QEventLoop::quit);
            loop.exec();
        }
        meanwhile();
    }
    if (m_fired)
        return;
    QEventLoop loop;
    connect(m_timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    loop.exec();
}

void TFrmSplash::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QSvgRenderer picture(QStringLiteral(":/pictures/splash.svg"));
    picture.render(&painter, rect());
    // Flushed to the screen once back in the event loop.
    if (!m_onScreen)
        QTimer::singleShot(0, this, [this] {
            if (std::exchange(m_onScreen, true))
                return;
            emit shownOnScreen();
        });
}

} // namespace cf
