#pragma once

#include "project/FindGrid.h"

#include <QDialog>
#include <QStandardItemModel>

class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTreeView;

namespace cf {

class TFrmChild;

// 查找表格: steps through the nodes of one of the project window's trees whose
// names contain a text, or lists them all. Template mode searches the template
// tree's documents, project mode every node of the project tree; a match is
// opened through the tree's own click handler.
class TFrmFindGrid : public QDialog
{
    Q_OBJECT
public:
    static inline const QString FindPageCaption = QStringLiteral(" 查找(&D) ");
    static inline const QString FilterPageCaption = QStringLiteral(" 过滤(&G) ");
    static constexpr int FindPageHeight = 193;   // outer heights
    static constexpr int FilterPageHeight = 352;

    TFrmFindGrid(TFrmChild &window, FindGrid::Mode mode, QWidget *parent = nullptr);
    ~TFrmFindGrid() override;

    // The popup commands: a new dialog in that mode, shown modally, destroyed.
    static void execMode(TFrmChild &window, FindGrid::Mode mode);

    void findNext();
    void listMatches();
    // Double click on a result row: the node with that row's ID is opened.
    void openMatch();
    // The outer height of the page's kind.
    void pageChanged(int index);

    const FindGrid &find() const { return m_find; }
    QTabWidget *pages() const { return m_pages; }
    QComboBox *comBoxFind() const { return ComBoxFind; }
    QComboBox *comBoxGL() const { return ComBoxGL; }
    QPushButton *btnFind() const { return BtnFind; }
    QPushButton *btnGL() const { return BtnGL; }
    QPushButton *btnCancel() const { return BtnCancel; }
    QTreeView *resultList() const { return cxTreeGL; }
    QStandardItemModel &results() { return m_results; }
    QString footerText() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void openNode(TreeNode *node);
    void setOuterHeight(int height);

    TFrmChild &m_window;
    FindGrid m_find;
    QStandardItemModel m_results;
    QTabWidget *m_pages = nullptr;
    QComboBox *ComBoxFind = nullptr;
    QComboBox *ComBoxGL = nullptr;
    QPushButton *BtnFind = nullptr;
    QPushButton *BtnCancel = nullptr;
    QPushButton *BtnGL = nullptr;
    QTreeView *cxTreeGL = nullptr;
    QLabel *m_footer = nullptr;
};

} // namespace cf
