#include "document/BookmarkFilling.h"

#include "base/Prompter.h"
#include "document/BookmarkNames.h"
#include "document/DocumentHost.h"

#include <QHash>

#include <exception>

namespace cf {

QString dateText(const QDate &date)
{
    return QStringLiteral("%1年%2月%3日")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

ScreenUpdatingOff::ScreenUpdatingOff(DocumentHost &host)
    : m_host(host)
{
    m_host.SetScreenUpdating(false);
}

ScreenUpdatingOff::~ScreenUpdatingOff()
{
    // Runs while an error may be unwinding: a second failure must not escape.
    try {
        m_host.SetScreenUpdating(true);
    } catch (...) {
    }
}

namespace {

// The entries whose bookmark the document holds, each with the value of the
// first entry of that name, in the entries' order. The lot name (CheckPosition)
// belongs to the record, not to the project: the project information never
// writes it. An empty value means "not filled in": it never erases what the
// record holds (and over an empty bookmark it would change nothing).
QList<std::pair<QString, QString>> presentEntries(DocumentHost &host, const QStringList &entries)
{
    QHash<QString, QString> firstValue;
    QList<QString> names;
    names.reserve(entries.size());
    for (const QString &entry : entries) {
        const int eq = entry.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? entry : entry.left(eq);
        if (!firstValue.contains(name))
            firstValue.insert(name, eq < 0 ? QString() : entry.mid(eq + 1));
        names << name;
    }
    // Most forms hold a few of the fields: asked for one by one, each missing
    // one costs the office a failed lookup.
    const std::optional<QSet<QString>> present = host.BookmarkNames();
    QList<std::pair<QString, QString>> found;
    for (const QString &name : names) {
        const QString value = firstValue.value(name);
        if (value.isEmpty() || name.compare(bookmarks::CheckPosition, Qt::CaseInsensitive) == 0)
            continue;
        if (!present || present->contains(name))
            found.append({name, value});
    }
    return found;
}

void writeEntries(DocumentHost &host, const QList<std::pair<QString, QString>> &entries)
{
    for (const auto &[name, value] : entries)
        host.SetBookmarkText(name, value, bookmarks::ReplaceMode);
}

void writeDates(DocumentHost &host, const QStringList &names)
{
    for (const QString &name : names)
        host.SetBookmarkText(name, dateText(QDate::currentDate()), bookmarks::ReplaceMode);
}

// The three cells for a number: "0", "0", d / "0", d1, d2 / d1, d2, d3.
QStringList codeDigits(int number)
{
    if (number < 0)
        return {};
    const QString text = QString::number(number);
    if (text.size() > 3)
        return {};
    const QString padded = QString(3 - text.size(), QLatin1Char('0')) + text;
    return {padded.mid(0, 1), padded.mid(1, 1), padded.mid(2, 1)};
}

} // namespace

void PourAllInfo(DocumentHost &host, const QStringList &infoBookmarks, bool autoDate)
{
    const auto present = presentEntries(host, infoBookmarks);
    ScreenUpdatingOff off(host);
    writeEntries(host, present);
    if (autoDate)
        writeDates(host, bookmarks::AutoDates);
}

void PourFlaggedInfo(DocumentHost &host, const QStringList &flaggedInfoBookmarks)
{
    // Read before the screen is held: a form without these fields is left alone.
    const auto present = presentEntries(host, flaggedInfoBookmarks);
    if (present.isEmpty())
        return;
    ScreenUpdatingOff off(host);
    writeEntries(host, present);
}

void WriteCodeCells(DocumentHost &host, int number)
{
    // A form without code cells, or one whose cells are not where the forms put
    // them, simply gets no number.
    try {
        QString mark;
        if (host.BookmarkExists(bookmarks::CodeCell0))
            mark = bookmarks::CodeCell0;
        else if (host.BookmarkExists(bookmarks::CodeCell1))
            mark = bookmarks::CodeCell1;
        else
            return;
        host.SetBookmarkText(mark, QString(), bookmarks::GetMarkMode);
        const int tables = host.SelectionTablesCount();
        ScreenUpdatingOff off(host);
        if (tables <= 0)
            return;
        const QStringList digits = codeDigits(number);
        for (int i = 0; i < digits.size(); ++i)
            host.SetTableCellText(tables, 3, 3 + 2 * i, digits[i]);
    } catch (const std::exception &) {
    }
}

void refreshProjectInfo(DocumentHost &host, const QStringList &infoBookmarks, bool autoDate)
{
    PourAllInfo(host, infoBookmarks, autoDate);
    prompter().information(RefreshInfoDoneMessage);
}

void writeDates(DocumentHost &host)
{
    ScreenUpdatingOff off(host);
    writeDates(host, bookmarks::AllDates);
}

void writeResultMark(DocumentHost &host)
{
    host.SetBookmarkText(bookmarks::ResultCell, bookmarks::ResultText, bookmarks::ReplaceMode);
}

} // namespace cf
