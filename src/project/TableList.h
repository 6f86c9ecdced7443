#pragma once

#include <QString>
#include <QStringList>

namespace cf {

// Table-list files (*.GMC): one document name a line, GBK text.
namespace tablelist {

inline const QString OpenTitle = QStringLiteral("导入表格目录");
inline const QString SaveTitle = QStringLiteral("导出表格目录");
inline const QString Filter = QStringLiteral("澄枫表格目录文件(*.GMC)");
inline const QString Suffix = QStringLiteral("GMC");
// A list of names is small; anything larger is not one.
constexpr qint64 MaxFileBytes = 4 * 1024 * 1024;

// The start folder of both dialogs: 其他资料 in the application folder (or the user's data folder).
QString startFolder();

// The lines of a list's text: CR LF, CR and LF all end a line, blank lines
// are kept, and a line end at the very end starts no further line.
QStringList splitLines(const QString &text);
// Reads a file; one that is missing, unreadable, too large or not text throws
// cf::Error, and nothing is returned.
QStringList read(const QString &path);
// Writes every line followed by CR LF, replacing the file whole.
void write(const QString &path, const QStringList &lines);

} // namespace tablelist
} // namespace cf
