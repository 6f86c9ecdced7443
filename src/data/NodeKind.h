#pragma once

#include <QString>
#include <QStringView>

namespace cf::nodekind {

// What a ZLTable or Templet row is, by its SID: the project's root, a folder,
// a table group (in the library: a template table), a document.
inline const QString Root = QStringLiteral("-1");
inline const QString Folder = QStringLiteral("0");
inline const QString Group = QStringLiteral("1");
inline const QString Document = QStringLiteral("2");

inline bool isRoot(QStringView sid) { return sid == Root; }
inline bool isFolder(QStringView sid) { return sid == Folder; }
inline bool isGroup(QStringView sid) { return sid == Group; }
inline bool isDocument(QStringView sid) { return sid == Document; }

} // namespace cf::nodekind
