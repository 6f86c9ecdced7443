#include "libraries/ReferenceView.h"

#include "project/Resources.h"
#include "project/TreeModel.h"

#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTreeView>

namespace cf::referenceview {

namespace {

QIcon iconOf(Picture p)
{
    switch (p) {
    case CollapsedPicture:
        return nodeIcon(NodeImage::FolderClosed);
    case ExpandedPicture:
        return nodeIcon(NodeImage::FolderOpen);
    case LeafPicture:
        break;
    }
    return nodeIcon(NodeImage::Document);
}

void setPicture(QStandardItemModel &model, const QModelIndex &index, bool expanded)
{
    QStandardItem *item = model.itemFromIndex(index.siblingAtColumn(NameColumn));
    if (item)
        item->setIcon(iconOf(picture(item->hasChildren(), expanded)));
}

} // namespace

Picture picture(bool hasChildren, bool expanded)
{
    if (!hasChildren)
        return LeafPicture;
    return expanded ? ExpandedPicture : CollapsedPicture;
}

void fill(QStandardItemModel &model, const ReferenceTree &tree, bool withKeys)
{
    model.clear();
    QStringList headers {QStringLiteral("名称"), QStringLiteral("ID")};
    if (withKeys)
        headers << QStringLiteral("SID") << QStringLiteral("PID");
    model.setHorizontalHeaderLabels(headers);
    const std::vector<ReferenceTree::Node> &nodes = tree.nodes();
    std::vector<QStandardItem *> items(nodes.size(), nullptr);
    auto rowOf = [&](int i) {
        const ReferenceRow &r = nodes[size_t(i)].row;
        auto *name = new QStandardItem(r.name);
        name->setEditable(false);
        name->setToolTip(r.name); // a cut-off title reads in full
        name->setIcon(iconOf(picture(!nodes[size_t(i)].children.empty(), false)));
        items[size_t(i)] = name;
        QList<QStandardItem *> row {name, new QStandardItem(QString::number(r.id))};
        if (withKeys)
            row << new QStandardItem(r.key) << new QStandardItem(r.parentKey);
        for (QStandardItem *cell : row)
            cell->setEditable(false);
        return row;
    };
    // Display order puts every parent before its children.
    for (int i : tree.displayOrder()) {
        const int parent = nodes[size_t(i)].parent;
        if (parent < 0)
            model.appendRow(rowOf(i));
        else
            items[size_t(parent)]->appendRow(rowOf(i));
    }
}

void setUp(QTreeView &view, QStandardItemModel &model)
{
    view.setModel(&model);
    view.setHeaderHidden(true);
    view.setUniformRowHeights(true);
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    view.setSortingEnabled(false);
    view.setStyleSheet(QStringLiteral("QTreeView::item { height: %1px; }").arg(RowHeight));
    auto hideExtra = [&view, &model] {
        for (int c = IdColumn; c < model.columnCount(); ++c)
            view.hideColumn(c);
    };
    hideExtra();
    QObject::connect(&model, &QAbstractItemModel::modelReset, &view, hideExtra);
    QObject::connect(&model, &QAbstractItemModel::headerDataChanged, &view, hideExtra);
    QObject::connect(&view, &QTreeView::expanded, &view, [&model](const QModelIndex &i) { setPicture(model, i, true); });
    QObject::connect(&view, &QTreeView::collapsed, &view, [&model](const QModelIndex &i) { setPicture(model, i, false); });
}

qint64 focusedId(const QTreeView &view)
{
    const QModelIndex current = view.currentIndex();
    if (!current.isValid())
        return -1;
    bool ok = false;
    const qint64 id = current.siblingAtColumn(IdColumn).data().toString().toLongLong(&ok);
    return ok ? id : -1;
}

void showText(QPlainTextEdit &memo, const QString &text)
{
    memo.clear();
    memo.setPlainText(ReferenceLibrary::lines(text).join(QLatin1Char('\n')));
}

} // namespace cf::referenceview
