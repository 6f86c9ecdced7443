#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <optional>

class QFrame;
class QLabel;

namespace cf {

// The frozen screen, full-screen, on which the user picks a rectangle. The
// picture's device pixel ratio is that of the screen it was taken from.
// Emits selected() with the cut-out or cancelled() on Esc, then closes.
class TFrmFullScreen : public QWidget
{
    Q_OBJECT
public:
    explicit TFrmFullScreen(const QImage &screen, QWidget *parent = nullptr);

    // The frozen picture as shown now (with the inverted figures on it).
    const QImage &picture() const { return m_picture; }
    bool selecting() const { return m_selecting; }

    // p in pixels of the picture: on a screen at 200 % two of them to one of
    // the window's; the selection, the coordinates shown and the cut-out are
    // in the screen's own pixels.
    void trackPointer(QPoint p);
    void selectCorner(Qt::MouseButton button, QPoint p);
    QPoint pictureAt(QPointF windowPos) const;

    QWidget *Image1 = nullptr;
    QFrame *Panel1 = nullptr;
    QLabel *beginX = nullptr, *beginY = nullptr, *endX = nullptr, *endY = nullptr, *Image2 = nullptr;

signals:
    void selected(const QImage &cutOut);
    void cancelled();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QImage m_picture;
    qreal m_ratio;
    bool m_selecting = false;
    std::optional<QPoint> m_crosshair;
    QPoint m_start, m_end;
};

} // namespace cf
