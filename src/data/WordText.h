#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace cf {

// What a Word 97 document (.doc, the format every record is stored in) says,
// read from its bytes without the office: the body text, its tables and its
// bookmarks. Fields show their results, not their codes; pictures and
// drawings are left out.
struct WordContent
{
    struct Row
    {
        QStringList cells;      // the text of each cell, its paragraphs joined by '\n'
        std::vector<int> edges; // cell boundaries in twips, cells.size() + 1 of them; empty when unknown
    };
    struct Table
    {
        std::vector<Row> rows;
    };
    struct Bookmark
    {
        QString name;
        QString text;
        // Where the bookmark starts: a table, row and cell index, or -1 outside tables.
        int table = -1, row = -1, cell = -1;
    };

    bool readable = false; // false: not a Word 97 document, or encrypted, or damaged
    QStringList lines;     // every paragraph, in and outside tables, in order
    std::vector<Table> tables;
    std::vector<Bookmark> bookmarks;

    const Bookmark *bookmark(const QString &name) const;
};

WordContent readWordDocument(const QByteArray &bytes);

} // namespace cf
