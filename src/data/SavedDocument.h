#pragma once

#include "base/Error.h"

#include <QString>

namespace cf {

// A document the office saved that did not come out whole: a full disk cut the
// write short, or what is there does not read as the format it claims.
class IncompleteSave : public Error
{
public:
    using Error::Error;
};

namespace saved {

inline const QString DiskFullMessage = QStringLiteral(
    "磁盘已满，文档没有存入工程：文字处理器保存的%1工程中原有的内容保持不变。\n"
    "请在“%2”所在的磁盘上腾出空间后再试。");
inline const QString IncompleteMessage = QStringLiteral(
    "文档没有存入工程：文字处理器保存的%1工程中原有的内容保持不变。");
inline const QString ProjectDiskFullMessage = QStringLiteral(
    "磁盘已满，文档没有存入工程：工程文件所在的磁盘没有空间了。工程中原来的文档保持不变。\n"
    "请在“%1”所在的磁盘上腾出空间后再试。");

// Every file whose bytes go from an office save into a GridFile passes here
// first, in the window and in chengfeng-cli alike: its size as the file system
// reports it must be what a read of it gets, and its container must be whole
// in the format its first bytes claim. A format the look does not know passes
// on its size. Throws IncompleteSave, saying the disk is full.
void requireWhole(const QString &path);

// Whether path holds a whole document by the same look (no throw).
bool isWhole(const QString &path);

inline const QString NoRoomMessage = QStringLiteral(
    "磁盘已满，文档没有存入工程：文件夹“%1”所在的磁盘没有空间保存文档。工程中原有的内容保持不变。\n"
    "请在那里腾出空间后再试。");

// Whether the folder of file has room for the office to save file there: on a
// full disk the office cuts a save short without an error, and a second save
// into it may never return, so it is not asked to.
bool roomToSave(const QString &file);
// Throws IncompleteSave (NoRoomMessage) when there is no room.
void requireRoom(const QString &file);

// The text a store that failed for a full disk gives (the engine's
// SQLITE_FULL on the project file); empty for any other failure.
QString diskFullText(const Error &e, const QString &projectPath);

} // namespace saved
} // namespace cf
