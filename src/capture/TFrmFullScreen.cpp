#include "capture/TFrmFullScreen.h"

#include "capture/Capture.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QtMath>

namespace cf {

namespace {

// Shows the frozen screen at its own size; the pointer is hidden over it.
class FrozenView : public QWidget
{
public:
    FrozenView(const QImage *picture, QWidget *parent) : QWidget(parent), m_picture(picture)
    {
        setObjectName(QStringLiteral("Image1"));
        setMouseTracking(true);
        setCursor(Qt::BlankCursor);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // Rect by rect: the bounding rect of a crosshair is the whole screen.
        // The picture holds the screen's own pixels, ratio of them to one of ours.
        const qreal ratio = m_picture->devicePixelRatio();
        QPainter p(this);
        for (const QRect &r : event->region()) {
            p.fillRect(r, Qt::black);
            p.drawImage(QRectF(r), *m_picture,
                        QRectF(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio));
        }
    }

private:
    const QImage *m_picture;
};

// A rectangle of picture pixels in the window's coordinates, covering them all.
QRect onWindow(const QRect &pixels, qreal ratio)
{
    return QRectF(pixels.x() / ratio, pixels.y() / ratio, pixels.width() / ratio, pixels.height() / ratio)
        .toAlignedRect();
}

// The pixels an inverted figure covers, to repaint only those.
QRegion crosshairArea(QPoint p, QSize size, qreal ratio)
{
    return QRegion(onWindow(QRect(p.x(), 0, 1, size.height()), ratio))
           + QRegion(onWindow(QRect(0, p.y(), size.width(), 1), ratio));
}

QRegion outlineArea(QPoint a, QPoint b, qreal ratio)
{
    const QRect r = QRect(a, b).normalized();
    QRegion area;
    for (const QRect &side : {QRect(r.left(), r.top(), r.width(), 1), QRect(r.left(), r.bottom(), r.width(), 1),
                              QRect(r.left(), r.top(), 1, r.height()), QRect(r.right(), r.top(), 1, r.height())})
        area += onWindow(side, ratio);
    return area;
}

QLabel *panelLabel(QWidget *panel, const QString &name, int x, int y, const QString &text)
{
    auto *l = new QLabel(text, panel);
    l->setObjectName(name);
    l->move(x, y);
    l->adjustSize();
    return l;
}

} // namespace

TFrmFullScreen::TFrmFullScreen(const QImage &screen, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_picture(screen.convertToFormat(QImage::Format_RGB32)),
      m_ratio(screen.devicePixelRatio() > 0 ? screen.devicePixelRatio() : 1.0)
{
    setObjectName(QStringLiteral("FrmFullScreen"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    const QSize size = m_picture.deviceIndependentSize().toSize();
    resize(size);

    Image1 = new FrozenView(&m_picture, this);
    Image1->setGeometry(QRect(QPoint(0, 0), size));
    Image1->installEventFilter(this);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Sunken);
    Panel1->setGeometry(0, 0, 243, 242);
    Panel1->setAutoFillBackground(true);
    QPalette pal = Panel1->palette();
    QLinearGradient background(0, 0, 0, 242);
    background.setColorAt(0, QColor(0xe8, 0xf0, 0xfa));
    background.setColorAt(1, QColor(0xb8, 0xcc, 0xe4));
    pal.setBrush(QPalette::Window, background);
    pal.setColor(QPalette::WindowText, Qt::black);
    Panel1->setPalette(pal);
    Panel1->setMouseTracking(true);
    Panel1->installEventFilter(this);
    QFont title = font();
    title.setBold(true);
    QLabel *caption = panelLabel(Panel1, QStringLiteral("Image3"), 14, 14, QStringLiteral("捕捉图片"));
    caption->setFont(title);
    caption->adjustSize();
    panelLabel(Panel1, QStringLiteral("Label1"), 14, 42, QStringLiteral("当前坐标："));
    beginX = panelLabel(Panel1, QStringLiteral("beginX"), 72, 42, QStringLiteral("X=0"));
    beginY = panelLabel(Panel1, QStringLiteral("beginY"), 109, 42, QStringLiteral("Y=0"));
    endX = panelLabel(Panel1, QStringLiteral("endX"), 147, 42, QStringLiteral("X=0"));
    endY = panelLabel(Panel1, QStringLiteral("endY"), 185, 42, QStringLiteral("Y=0"));
    panelLabel(Panel1, QStringLiteral("Label2"), 14, 65, QStringLiteral("按鼠标左键选择截取范围,右键取消范围"));
    panelLabel(Panel1, QStringLiteral("Label3"), 14, 87, QStringLiteral("按下ESC键可以取消截取"));
    Image2 = new QLabel(Panel1);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(16, 115, 211, 110);
    Image2->setFrameShape(QFrame::Box);
    for (QLabel *l : Panel1->findChildren<QLabel *>())
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QPoint TFrmFullScreen::pictureAt(QPointF windowPos) const
{
    return QPoint(qFloor(windowPos.x() * m_ratio), qFloor(windowPos.y() * m_ratio));
}

void TFrmFullScreen::trackPointer(QPoint p)
{
    const QPoint onScreen(qFloor(p.x() / m_ratio), qFloor(p.y() / m_ratio));
    if (capture::onPanel(Panel1->geometry(), onScreen))
        Panel1->move(capture::panelJump(Panel1->geometry(), Image1->size()));
    QImage zoomed = capture::magnified(m_picture, p, Image2->size() * m_ratio);
    zoomed.setDevicePixelRatio(m_ratio);
    Image2->setPixmap(QPixmap::fromImage(zoomed));
    QRegion dirty;
    if (m_selecting) {
        dirty = outlineArea(m_start, m_end, m_ratio) + outlineArea(m_start, p, m_ratio);
        capture::invertOutline(m_picture, m_start, m_end);
        capture::invertOutline(m_picture, m_start, p);
        m_end = p;
        endX->setText(QStringLiteral("X=%1").arg(p.x()));
        endY->setText(QStringLiteral("Y=%1").arg(p.y()));
        endX->adjustSize();
        endY->adjustSize();
    } else {
        dirty = crosshairArea(p, m_picture.size(), m_ratio);
        if (m_crosshair) {
            capture::invertCrosshair(m_picture, *m_crosshair);
            dirty += crosshairArea(*m_crosshair, m_picture.size(), m_ratio);
        }
        capture::invertCrosshair(m_picture, p);
        m_crosshair = p;
    }
    Image1->update(dirty);
}

void TFrmFullScreen::selectCorner(Qt::MouseButton button, QPoint p)
{
    if (!m_selecting) {
        beginX->setText(QStringLiteral("X=%1").arg(p.x()));
        beginY->setText(QStringLiteral("Y=%1").arg(p.y()));
        beginX->adjustSize();
        beginY->adjustSize();
        m_start = m_end = p;
        if (m_crosshair)
            capture::invertCrosshair(m_picture, *m_crosshair);
        // The outline of the one-pixel start, so that the first move erases it.
        capture::invertOutline(m_picture, m_start, m_end);
        m_selecting = true;
    } else if (button == Qt::LeftButton) {
        capture::invertOutline(m_picture, m_start, m_end);
        m_selecting = false;
        const QImage cut = capture::cutOut(m_picture, m_start, m_end);
        close();
        emit selected(cut);
        return;
    } else {
        if (m_crosshair)
            capture::invertCrosshair(m_picture, *m_crosshair);
        capture::invertOutline(m_picture, m_start, m_end);
        m_selecting = false;
    }
    Image1->update();
}

void TFrmFullScreen::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        emit cancelled();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TFrmFullScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != Image1 && watched != Panel1)
        return QWidget::eventFilter(watched, event);
    auto *w = static_cast<QWidget *>(watched);
    // The pointer lands on one of the screen's own pixels, also between two of ours.
    if (event->type() == QEvent::MouseMove) {
        const QPointF p = static_cast<QMouseEvent *>(event)->position() + w->mapTo(this, QPoint(0, 0));
        trackPointer(pictureAt(p));
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress && watched == Image1) {
        auto *e = static_cast<QMouseEvent *>(event);
        selectCorner(e->button(), pictureAt(e->position()));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace cf
