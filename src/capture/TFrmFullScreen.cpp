#include "capture/TFrmFullScreen.h"

#include "capture/Capture.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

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
        QPainter p(this);
        for (const QRect &r : event->region()) {
            p.fillRect(r, Qt::black);
            p.drawImage(r.topLeft(), *m_picture, r);
        }
    }

private:
    const QImage *m_picture;
};

// The pixels an inverted figure covers, to repaint only those.
QRegion crosshairArea(QPoint p, QSize size)
{
    return QRegion(p.x(), 0, 1, size.height()) + QRegion(0, p.y(), size.width(), 1);
}

QRegion outlineArea(QPoint a, QPoint b)
{
    const QRect r = QRect(a, b).normalized();
    return QRegion(r.left(), r.top(), r.width(), 1) + QRegion(r.left(), r.bottom(), r.width(), 1)
           + QRegion(r.left(), r.top(), 1, r.height()) + QRegion(r.right(), r.top(), 1, r.height());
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
      m_picture(screen.convertToFormat(QImage::Format_RGB32))
{
    setObjectName(QStringLiteral("FrmFullScreen"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    resize(m_picture.size());

    Image1 = new FrozenView(&m_picture, this);
    Image1->setGeometry(QRect(QPoint(0, 0), m_picture.size()));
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

void TFrmFullScreen::Image1MouseMove(QPoint p)
{
    if (capture::onPanel(Panel1->geometry(), p))
        Panel1->move(capture::panelJump(Panel1->geometry(), m_picture.size()));
    Image2->setPixmap(QPixmap::fromImage(capture::magnified(m_picture, p, Image2->size())));
    QRegion dirty;
    if (m_selecting) {
        dirty = outlineArea(m_start, m_end) + outlineArea(m_start, p);
        capture::invertOutline(m_picture, m_start, m_end);
        capture::invertOutline(m_picture, m_start, p);
        m_end = p;
        endX->setText(QStringLiteral("X=%1").arg(p.x()));
        endY->setText(QStringLiteral("Y=%1").arg(p.y()));
        endX->adjustSize();
        endY->adjustSize();
    } else {
        dirty = crosshairArea(p, m_picture.size());
        if (m_crosshair) {
            capture::invertCrosshair(m_picture, *m_crosshair);
            dirty += crosshairArea(*m_crosshair, m_picture.size());
        }
        capture::invertCrosshair(m_picture, p);
        m_crosshair = p;
    }
    Image1->update(dirty);
}

void TFrmFullScreen::Image1MouseDown(Qt::MouseButton button, QPoint p)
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
    if (event->type() == QEvent::MouseMove) {
        const QPoint p = w->mapTo(this, static_cast<QMouseEvent *>(event)->position().toPoint());
        Image1MouseMove(p);
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress && watched == Image1) {
        auto *e = static_cast<QMouseEvent *>(event);
        Image1MouseDown(e->button(), e->position().toPoint());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace cf
