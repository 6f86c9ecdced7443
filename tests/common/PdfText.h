#pragma once

// Where things are printed, read from a PDF by poppler's tools: the words with
// their boxes (pdftotext -bbox) and the pictures with their resolution
// (pdfimages -list). Points, from the page's top left.
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace cf::test {

struct PdfWord
{
    int page = 0; // 1-based
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    QString text;
};

struct PdfText
{
    QList<QSizeF> pages;
    QList<PdfWord> words;

    // The first word that contains text; nullptr when none.
    const PdfWord *find(const QString &text) const
    {
        for (const PdfWord &w : words)
            if (w.text.contains(text))
                return &w;
        return nullptr;
    }
};

inline QString runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline PdfText pdfText(const QString &pdf)
{
    PdfText result;
    const QString xml = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    static const QRegularExpression item(QStringLiteral(
        "<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">|<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
        "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    for (auto it = item.globalMatch(xml); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!m.captured(1).isEmpty()) {
            result.pages << QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
            continue;
        }
        PdfWord w;
        w.page = int(result.pages.size());
        w.xMin = m.captured(3).toDouble();
        w.yMin = m.captured(4).toDouble();
        w.xMax = m.captured(5).toDouble();
        w.yMax = m.captured(6).toDouble();
        w.text = m.captured(7);
        result.words << w;
    }
    return result;
}

struct PdfImage
{
    int page = 0;
    int width = 0, height = 0; // pixels
    double xPpi = 0, yPpi = 0;
    // The printed size in points.
    double printedWidth() const { return xPpi > 0 ? width * 72.0 / xPpi : 0; }
    double printedHeight() const { return yPpi > 0 ? height * 72.0 / yPpi : 0; }
};

// The pictures as drawn (soft masks left out).
inline QList<PdfImage> pdfImages(const QString &pdf)
{
    QList<PdfImage> list;
    const QStringList lines = runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
        if (f.size() < 14 || f[2] != QLatin1String("image"))
            continue;
        bool ok = false;
        PdfImage image;
        image.page = f[0].toInt(&ok);
        if (!ok)
            continue;
        image.width = f[3].toInt();
        image.height = f[4].toInt();
        image.xPpi = f[12].toDouble();
        image.yPpi = f[13].toDouble();
        list << image;
    }
    return list;
}

} // namespace cf::test
