#include "capture/Capture.h"

#include "base/Error.h"
#include "base/FileSystem.h"
#include "base/Texts.h"

#include <QBuffer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>

namespace cf::capture {

QRect uprightRect(QPoint start, QPoint end)
{
    return QRect(qMin(start.x(), end.x()), qMin(start.y(), end.y()), qAbs(end.x() - start.x()),
                 qAbs(end.y() - start.y()));
}

QImage cutOut(const QImage &frozen, QPoint start, QPoint end)
{
    const QRect r = uprightRect(start, end);
    if (r.isEmpty())
        return {};
    return frozen.copy(r);
}

bool onPanel(const QRect &panel, QPoint p)
{
    return p.x() >= panel.left() && p.x() <= panel.left() + panel.width() && p.y() >= panel.top()
           && p.y() <= panel.top() + panel.height();
}

QPoint panelJump(const QRect &panel, QSize picture)
{
    return QPoint(qAbs(panel.left() - picture.width()) - panel.width(),
                  qAbs(panel.top() - picture.height()) - panel.height());
}

QRect magnifierSource(QPoint p)
{
    return QRect(p.x() - 20, p.y() - 20, 40, 40);
}

QImage magnified(const QImage &frozen, QPoint p, QSize to)
{
    // Outside the screen the square is black, as the screen's edge is.
    QImage square(40, 40, QImage::Format_RGB32);
    square.fill(Qt::black);
    const QRect source = magnifierSource(p);
    const QRect inside = source & frozen.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            square.setPixel(x - source.left(), y - source.top(), frozen.pixel(x, y));
    return square.scaled(to, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

namespace {

void invertPixel(QImage &image, int x, int y)
{
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
        return;
    QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
    line[x] ^= 0x00ffffff;
}

void invertRow(QImage &image, int y, int x0, int x1)
{
    for (int x = x0; x <= x1; ++x)
        invertPixel(image, x, y);
}

void invertColumn(QImage &image, int x, int y0, int y1)
{
    for (int y = y0; y <= y1; ++y)
        invertPixel(image, x, y);
}

void ensureRgb32(QImage &image)
{
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

void invertCrosshair(QImage &image, QPoint p)
{
    ensureRgb32(image);
    invertColumn(image, p.x(), 0, image.height() - 1);
    // The crossing pixel belongs to the column already.
    invertRow(image, p.y(), 0, p.x() - 1);
    invertRow(image, p.y(), p.x() + 1, image.width() - 1);
}

void invertOutline(QImage &image, QPoint start, QPoint end)
{
    ensureRgb32(image);
    const int x0 = qMin(start.x(), end.x()), x1 = qMax(start.x(), end.x());
    const int y0 = qMin(start.y(), end.y()), y1 = qMax(start.y(), end.y());
    // Every pixel of the outline once, also when it collapses to a line or a point.
    invertRow(image, y0, x0, x1);
    if (y1 != y0)
        invertRow(image, y1, x0, x1);
    if (y1 - y0 > 1) {
        invertColumn(image, x0, y0 + 1, y1 - 1);
        if (x1 != x0)
            invertColumn(image, x1, y0 + 1, y1 - 1);
    }
}

void saveImage(const QImage &image, const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    const char *format = nullptr;
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        format = "JPEG";
    else if (suffix == QLatin1String("png"))
        format = "PNG";
    else if (suffix == QLatin1String("bmp"))
        format = "BMP";
    else
        throw Error(QStringLiteral("不支持的图片格式：%1\n请使用 .jpg、.png 或 .bmp。").arg(path));
    if (image.isNull())
        throw Error(QStringLiteral("所选区域为空，没有可保存的图片。"));
    // Refused before the picture is encoded when the name is no file to replace.
    fs::OutputFile file(path);
    QBuffer encoded;
    encoded.open(QIODevice::WriteOnly);
    QImageWriter writer(&encoded, format);
    if (qstrcmp(format, "JPEG") == 0)
        writer.setQuality(95);
    if (!writer.write(image))
        throw Error(texts::CannotWriteFile.arg(path) + QLatin1Char('\n') + writer.errorString());
    file.write(encoded.data());
    file.commit();
}

QString saveFilter()
{
    return QStringLiteral("JPEG 图片 (*.jpg);;PNG 图片 (*.png);;位图 (*.bmp)");
}

QString grabProblem()
{
    return grabProblem(QGuiApplication::platformName(), !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
}

QString grabProblem(const QString &platform, bool waylandDisplay)
{
    // Under Wayland an X11 client sees only its own windows: the grab would be black.
    const bool wayland = platform.startsWith(QLatin1String("wayland")) || (platform == QLatin1String("xcb") && waylandDisplay);
    if (wayland)
        return QStringLiteral("捕捉图片需要 X11 会话：当前为 Wayland 会话，无法截取屏幕。\n请在 X11 会话中使用此功能。");
    return {};
}

} // namespace cf::capture
