#pragma once

#include "libraries/ReferenceLibrary.h"

#include <QStandardItemModel>

class QPlainTextEdit;
class QTreeView;

namespace cf {

// What the reference windows share: a tree of titles over a ReferenceTree and
// a text area showing one title's text.
namespace referenceview {

enum Column { NameColumn = 0, IdColumn = 1 };
enum Picture { CollapsedPicture = 0, ExpandedPicture = 1, LeafPicture = 2 };

inline const QString WindowFont = QStringLiteral("宋体");
constexpr int RowHeight = 19;

// Refills model: column 0 the name, then the hidden columns (ID, then the key
// and parent key when withKeys), one row per title, siblings in read order.
void fill(QStandardItemModel &model, const ReferenceTree &tree, bool withKeys);
// The picture of a title: 0 collapsed with children, 1 expanded, 2 without children.
Picture picture(bool hasChildren, bool expanded);
// A tree view as both windows have it: no header, fixed row height, read-only,
// hidden ID columns, pictures that follow expanding and collapsing.
void setUp(QTreeView &view, QStandardItemModel &model);
// The ID of the focused title, or -1 when none is focused.
qint64 focusedId(const QTreeView &view);
// Shows a stored text, each of its lines on its own line.
void showText(QPlainTextEdit &memo, const QString &text);

} // namespace referenceview
} // namespace cf
