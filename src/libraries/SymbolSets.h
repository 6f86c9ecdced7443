#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace cf {

// The symbol sets of 特殊字符/SpecialSign.ini.
namespace signs {

inline const QString Section = QStringLiteral("SpecialSign");
inline const QString EmptyInsertMessage = QStringLiteral("插入内容为空，请在你选择的符号单元格双击？");
constexpr int Columns = 16;
constexpr int Rows = 10;
constexpr int MaxItems = Columns * Rows;

struct Set
{
    QString caption, key;
};
// In list order.
const std::vector<Set> &sets();
// The set given by its number in the list (from 0), its caption or its key
// (letter case ignored); nullptr when there is none.
const Set *findSet(const QString &given);

// SpecialSign.ini beside the executable.
QString filePath();
// One value split into its items: semicolons and blanks (codes 1 to 32)
// separate them, a quoted item runs to the next lone quote (a doubled quote
// stands for one), and a semicolon ending the value gives one more empty item.
QStringList splitItems(const QString &value);
// The symbols of a set as the grid shows them (at most MaxItems); none when the file is missing.
QStringList items(const Set &set);
// Those of every set, in list order, from one reading of the file.
std::vector<QStringList> allItems();

} // namespace signs

} // namespace cf
