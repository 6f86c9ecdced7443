#pragma once

#include "libraries/ReferenceLibrary.h"

#include <QDialog>
#include <QStandardItemModel>

class QPlainTextEdit;
class QSplitter;
class QTreeView;

namespace cf {

// 条文规范库 / 条文评语库: a modal reading window over TWK.GDB, the titles of one
// collection on the left and the chosen title's text on the right. It writes
// nothing. A missing library, a wrong password or a missing table throws the
// database layer's error from the opening or loading step.
class TFrmTWK : public QDialog
{
    Q_OBJECT
public:
    // Opens the library (FormCreate); path defaults to 模板库/TWK.GDB.
    explicit TFrmTWK(int mode, QWidget *parent = nullptr, const QString &path = QString());
    ~TFrmTWK() override;

    // The command: a new window with that mode, loaded, shown modally, discarded.
    static void execMode(int mode, QWidget *parent);

    int mode() const { return m_mode; }
    // Loads the collection of the mode (FormShow).
    void FormShow();
    // A click on the tree: the focused title's text.
    void showClause();

    QTreeView *tree() const { return cxDBTreeIndex; }
    QPlainTextEdit *memo() const { return MemoTW; }
    QStandardItemModel &model() { return m_model; }

private:
    int m_mode;
    ReferenceLibrary m_library;
    QStandardItemModel m_model;
    QTreeView *cxDBTreeIndex = nullptr;
    QSplitter *cxSplitter1 = nullptr;
    QPlainTextEdit *MemoTW = nullptr;
};

} // namespace cf
