#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace cf {

class Connection;
struct WordContent;

// The text of every record, kept in the project file in tables of our own
// (CFRecordState: each document's size and the order of its stores;
// CFRecordText: its text and what the checks need of its form; CFTextIndex:
// an FTS4 table of overlapping character pairs, so Chinese needs no word
// breaking). The store, insert and delete of documents note themselves there
// (one small row: a store stays as fast as it was); the texts of what was
// stored since are read from the rows by the next writing use (update).
//
// A look never writes: readers treat missing tables as empty and read the
// records not indexed (or stored since) from their bytes instead.
namespace content {

inline const QString NotIndexedNote = QStringLiteral(
    "资料内容索引还没有建立（或不完整），未建索引的资料已逐份读取；在可写的工程上建立索引后查找会快得多"
    "（chengfeng-cli index，或在窗口中打开“资料检查”或“在资料内容中查找”）。");

// What a record says, stored beside its text: the places its form marks as
// to be filled and found empty, its date places, the statistics rows.
struct Facts
{
    bool readable = false;
    struct Blank
    {
        QString column; // the heading of the column, or the label of the row
        int row = 0;    // the table's row, from 1
        QString item;   // what the row is about (its first text)
    };
    std::vector<Blank> blanks;
    QHash<QString, QString> dates; // date bookmark -> its text
    bool application = false;      // holds an inspection application form
    QStringList signPlaces;        // the roles whose signature places (Sign_ + role) the form has
    QString lotCount;              // the 检验批数 place, when the form has it
    bool hasLotCount = false;
    std::vector<QStringList> tally; // rows from the statistics table's bookmark on
    bool tallyFull = false;         // they fill the table to its last row (more may not show)

    QJsonObject toJson() const;
    static Facts fromJson(const QJsonObject &o);
};

// The checks a form's structure gives. A form marks a place as to be filled
// by a column heading (a cell not first in its row) ending in 检查记录,
// 检查结果 or 验收结论: in every later row of that table holding text in
// another cell, the cell under it must not be blank; and by the bookmark
// ResultCell (where 评定 writes): its cell's first line must not be blank.
Facts factsOf(const WordContent &content);

// Letter case folded, letters and digits kept, everything else a break.
QString normalized(const QString &text);
// The index terms of a text: every pair of neighbouring characters within a
// run of letters and digits, and a run of one character by itself.
QString grams(const QString &text);

bool hasTables(Connection &db);
// The tables, when missing: for writing operations only, inside their transaction.
void ensureTables(Connection &db);

// The hooks of the writers, inside their transaction: the file at path was
// written whole into row id, or rows went. They make the tables when missing.
void recordFileStored(Connection &db, qint64 id, const QString &path);
void recordsDeleted(Connection &db, const QList<qint64> &ids);

// Whether the index was made whole (and so kept by the writers since).
bool isWhole(Connection &db);
// Documents whose text is not indexed, stored since, or changed behind the
// hooks' back (compared by size).
QList<qint64> staleRecords(Connection &db);
// Makes the tables and indexes what staleRecords lists, in one write
// transaction; progress(done, total) after each. Returns how many.
qsizetype update(Connection &db, const std::function<void(qsizetype, qsizetype)> &progress = {});
// Drops what was indexed and indexes every document again.
qsizetype rebuild(Connection &db, const std::function<void(qsizetype, qsizetype)> &progress = {});

struct Hit
{
    qint64 id = 0;
    QString line;  // the paragraph holding the hit, cut around it
    int lineNo = 0; // of the record's paragraphs, from 0
    int column = 0; // of the hit in the paragraph
    int occurrence = 0; // how many times the text comes before it in the record
};
// Every record whose text holds text (letter case ignored), with each
// paragraph holding it, in ID order. Uses the index for what it covers and
// reads the rest from the records; *complete tells whether the index had been
// made whole (else every record not in it was read).
std::vector<Hit> search(Connection &db, const QString &text, bool *complete = nullptr);
// The same by reading every record's bytes: the floor the index is measured against.
std::vector<Hit> scan(Connection &db, const QString &text);

// Each document's text and facts, from the index where current, else from its bytes.
struct Record
{
    qint64 id = 0;
    qint64 stamp = 0; // order of the stores the index saw; 0 for what it found already there
    QStringList lines;
    Facts facts;
};
void forEachRecord(Connection &db, const std::function<void(const Record &)> &visit, bool *complete = nullptr);

// The stored facts of those of ids whose index entry is current: indexed by
// this reader's format from the very bytes the record's row holds now, readable. A
// record left out (not indexed, stored since, changed behind the writers'
// backs, unreadable) is for the caller to read itself. A look: writes nothing.
QHash<qint64, Facts> currentFacts(Connection &db, const QList<qint64> &ids);

} // namespace content
} // namespace cf
