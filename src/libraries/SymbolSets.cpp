/*
 * Reads named sets of symbols from an ini file and splits each value into single items. The fixed
 * list from sets gives both the order and the ini key of each set; findSet looks one up in it.
 * items and allItems check that the file exists, read the set's value and pass it through
 * splitItems, cutting the result to what the grid can hold.
 */
#include "libraries/SymbolSets.h"

#include "base/AppFolder.h"
#include "base/IniFile.h"

#include <QFileInfo>

namespace cf {

namespace signs {

// Built once and kept for the whole run, so the pointers findSet returns stay valid. A set's place
// here is its number.
const std::vector<Set> &sets()
{
    static const std::vector<Set> list {
        {QStringLiteral("建筑轴号"), QStringLiteral("AxesSign")},
        {QStringLiteral("单位符号"), QStringLiteral("UnitString")},
        {QStringLiteral("数学序号"), QStringLiteral("DigitalString")},
        {QStringLiteral("标点符号"), QStringLiteral("punctuationString")},
        {QStringLiteral("特殊符号"), QStringLiteral("SpecialString")},
        {QStringLiteral("数学符号"), QStringLiteral("MathString")},
        {QStringLiteral("拼音符号"), QStringLiteral("PinYinString")},
    };
    return list;
}

const Set *findSet(const QString &given)
{
    const std::vector<Set> &list = sets();
    bool number = false;
    // A number is tried first and settles the matter: "3" gives the fourth set, "7" gives nullptr,
    // and neither is compared with captions or keys.
    const int index = given.toInt(&number);
    if (number)
        return index >= 0 && size_t(index) < list.size() ? &list[size_t(index)] : nullptr;
    for (const Set &s : list)
        if (s.caption == given || s.key.compare(given, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

QString filePath() { return AppFolder::file(QStringLiteral("特殊字符/SpecialSign.ini")); }

namespace {
QStringList itemsOf(const IniFile &ini, const Set &set)
{
    return splitItems(ini.value(Section, set.key)).mid(0, MaxItems);
}
} // namespace

QStringList items(const Set &set)
{
    const QString path = filePath();
    if (!QFileInfo(path).isFile())
        return {};
    return itemsOf(IniFile(path), set);
}

std::vector<QStringList> allItems()
{
    const QString path = filePath();
    // Sized before the file check, so the result has one entry per set even when the file is
    // missing; those entries are then empty.
    std::vector<QStringList> all(sets().size());
    if (!QFileInfo(path).isFile())
        return all;
    const IniFile ini(path);
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = itemsOf(ini, sets()[i]);
    return all;
}

// Walks the value once, taking one item and then at most one separator per round. "a;;b" gives a,
// an empty item and b, while "a b;" gives a, b and an empty item.
QStringList splitItems(const QString &value)
{
    const QChar quote = QLatin1Char('"');
    const QChar delimiter = QLatin1Char(';');
    auto blank = [](QChar c) { return c.unicode() >= 1 && c.unicode() <= 32; };
    QStringList items;
    const qsizetype n = value.size();
    qsizetype i = 0;
    // Leading blanks go first, or they would yield an empty item at the front.
    while (i < n && blank(value[i]))
        ++i;
    while (i < n) {
        QString item;
        if (value[i] == quote) {
            // Up to the next lone quote; an unterminated one runs to the end.
            ++i;
            while (i < n) {
                if (value[i] == quote) {
                    // Two quotes in a row add one quote and the item goes on: "x""y" in quotes
                    // reads as x"y.
                    if (i + 1 < n && value[i + 1] == quote) {
                        item += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += value[i++];
            }
        } else {
            const qsizetype start = i;
            while (i < n && value[i].unicode() > 32 && value[i] != delimiter)
                ++i;
            item = value.mid(start, i - start);
        }
        items << item;
        while (i < n && blank(value[i]))
            ++i;
        // Blanks around a semicolon belong to the separator, so "a ; b" is two items, not three.
        if (i < n && value[i] == delimiter) {
            if (i + 1 == n)
                items << QString();
            do
                ++i;
            while (i < n && blank(value[i]));
        }
    }
    return items;
}

} // namespace signs

} // namespace cf
