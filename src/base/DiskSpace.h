#pragma once

#include <QString>

namespace cf::disk {

// Free bytes for us on the file system that holds path (or its folder); -1 when unknown.
qint64 freeBytes(const QString &path);

// The text of a failed write of path: that the disk is full when the file
// system has less room left than needed (the bytes being written; when not
// known, a little), else that the file cannot be written.
QString writeFailure(const QString &path, qint64 needed = -1);

inline const QString DiskFullWriteMessage = QStringLiteral("磁盘已满，无法写入文件：%1\n请在它所在的磁盘上腾出空间后再试。");

} // namespace cf::disk
