#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

// The geometry and pixel work of the screen capture, without any window.
namespace cf::capture {

// The area between two corners, upright whichever way the pointer moved;
// |end - start| pixels wide and high.
QRect uprightRect(QPoint start, QPoint end);
// The cut-out of the frozen screen between the two corners.
QImage cutOut(const QImage &frozen, QPoint start, QPoint end);

// True when p lies on the panel, its far edges included.
bool onPanel(const QRect &panel, QPoint p);
// The panel's top left after it jumps to the opposite corner of the picture.
QPoint panelJump(const QRect &panel, QSize picture);
// The square of the frozen screen the magnifier shows around p.
QRect magnifierSource(QPoint p);
QImage magnified(const QImage &frozen, QPoint p, QSize to);

// Inverting drawing: drawing the same figure twice restores the picture.
// A crosshair: the full column through x and the full row through y.
void invertCrosshair(QImage &image, QPoint p);
// The outline of the rectangle from start to end, both corners included.
void invertOutline(QImage &image, QPoint start, QPoint end);

// Writes the picture in the format its extension names (jpg/jpeg, png, bmp),
// replacing the file whole. Throws cf::Error.
void saveImage(const QImage &image, const QString &path);
// The save dialog's filter, in Qt's form.
QString saveFilter();

// Why a screen grab cannot work here, or empty when it can.
QString grabProblem();
QString grabProblem(const QString &platform, bool waylandDisplay);

} // namespace cf::capture
