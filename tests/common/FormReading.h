#pragma once

// Reading a filled form back from the saved file: the office converts it to flat
// ODF and the bookmarks and table cells are taken from that XML, not from the
// host that wrote them.
#include "base/Error.h"
#include "OfficeFixture.h"

#include <QHash>
#include <QStringList>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace cf::test {

// What a saved document holds: each bookmark's text and each table's cells.
struct SavedDocument
{
    bool ok = false;
    QHash<QString, QString> bookmarks; // a collapsed bookmark has ""
    QList<QList<QStringList>> tables;   // tables in document order, rows, cells

    QString cell(int tableNo, int row, int column) const
    {
        if (tableNo < 1 || tableNo > tables.size())
            return QStringLiteral("<no table>");
        const auto &t = tables[tableNo - 1];
        if (row < 1 || row > t.size() || column < 1 || column > t[row - 1].size())
            return QStringLiteral("<no cell>");
        return t[row - 1][column - 1];
    }
};

namespace detail {
inline void parseSaved(const QByteArray &xml, SavedDocument &doc)
{
    QXmlStreamReader r(xml);
    QHash<QString, QString> open; // bookmarks being collected
    int tableDepth = 0;
    QString cellText;
    bool inCell = false;
    int paragraphDepth = 0;
    while (!r.atEnd()) {
        r.readNext();
        const QStringView name = r.name();
        const bool paragraph = name == QLatin1String("p") || name == QLatin1String("h");
        if (r.isStartElement() && paragraph)
            ++paragraphDepth;
        else if (r.isEndElement() && paragraph)
            --paragraphDepth;
        if (r.isStartElement()) {
            if (name == QLatin1String("bookmark"))
                doc.bookmarks.insert(r.attributes().value(QLatin1String("text:name")).toString(), QString());
            else if (name == QLatin1String("bookmark-start"))
                open.insert(r.attributes().value(QLatin1String("text:name")).toString(), QString());
            else if (name == QLatin1String("bookmark-end")) {
                const QString n = r.attributes().value(QLatin1String("text:name")).toString();
                doc.bookmarks.insert(n, open.take(n));
            } else if (name == QLatin1String("table")) {
                // Only the outermost tables count here; the forms have no nested ones.
                if (tableDepth++ == 0)
                    doc.tables.append(QList<QStringList>());
            } else if (name == QLatin1String("table-row") && tableDepth == 1) {
                doc.tables.last().append(QStringList());
            } else if ((name == QLatin1String("table-cell") || name == QLatin1String("covered-table-cell")) && tableDepth == 1) {
                inCell = true;
                cellText.clear();
            } else if (name == QLatin1String("s")) {
                const int n = qMax(1, r.attributes().value(QLatin1String("text:c")).toInt());
                const QString spaces(n, QLatin1Char(' '));
                for (QString &t : open)
                    t += spaces;
                if (inCell)
                    cellText += spaces;
            }
        } else if (r.isEndElement()) {
            if (name == QLatin1String("table"))
                --tableDepth;
            else if ((name == QLatin1String("table-cell") || name == QLatin1String("covered-table-cell")) && tableDepth == 1
                     && inCell) {
                doc.tables.last().last().append(cellText);
                inCell = false;
            }
        } else if (r.isCharacters() && paragraphDepth > 0) {
            // Only text inside paragraphs is content; the rest is the file's layout.
            for (QString &t : open)
                t += r.text();
            if (inCell)
                cellText += r.text();
        }
    }
    doc.ok = !r.hasError();
}
} // namespace detail

// The saved document at file; ok is false when it could not be read.
inline SavedDocument readSaved(const QString &file)
{
    SavedDocument doc;
    OfficeProcess *o = office();
    if (!o)
        return doc;
    QTemporaryDir out;
    const QString flat = out.filePath(QStringLiteral("readback.fodt"));
    o->convert(file, flat);
    detail::parseSaved(readFile(flat), doc);
    return doc;
}

} // namespace cf::test
