#pragma once

#include "libraries/ReferenceLibrary.h"

#include <QPointer>
#include <QStandardItemModel>
#include <QWidget>

#include <array>
#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeView;

namespace cf {

class TFrmChild;

// 评语库: a modeless window over PYK.GDB with five pages of phrases. A click on
// a line of a text takes it into TxtIns; 插入(&I) inserts TxtIns at the selection
// of the document shown in the project window open at that moment. At most one
// window exists; it is not tied to a project window.
class TFrmPingYu : public QWidget
{
    Q_OBJECT
public:
    static inline const QString Caption = QStringLiteral("评语库");
    static inline const QString NoProjectMessage = QStringLiteral("没有打开的工程，无法插入评语。");
    static inline const QString NoDocumentMessage = QStringLiteral("工程中没有打开的文档，请先打开要插入评语的表格。");

    // The project window an insert goes to (the application's open one).
    static void setTargetProvider(std::function<TFrmChild *()> provider);

    // The 评语库 command: restores the window when it exists, else creates and
    // shows it. path defaults to 模板库/PYK.GDB. A failure to open the library
    // throws and leaves no window.
    static TFrmPingYu *open(QWidget *parent = nullptr, const QString &path = QString());
    // The one window, or null.
    static TFrmPingYu *instance();

    explicit TFrmPingYu(QWidget *parent = nullptr, const QString &path = QString()); // FormCreate
    ~TFrmPingYu() override;

    // Page index changed: TxtIns emptied, the shared result set reloaded.
    void switchPage(int index);
    // The tree of page index clicked: its focused title's phrases.
    void treeClick(int index);
    // The text area of page index clicked: the caret's line becomes TxtIns.
    void memoClick(int index);
    void insertPhrase();

    QTabWidget *pages() const { return cxPageControl1; }
    QTreeView *tree(int index) const { return m_trees[size_t(index)]; }
    QPlainTextEdit *memo(int index) const { return m_memos[size_t(index)]; }
    QLineEdit *txtIns() const { return TxtIns; }
    QPushButton *btnIns() const { return BtnIns; }
    QPushButton *btnCancel() const { return BtnCancel; }
    QStandardItemModel &resultSet() { return m_rows; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void load(int index);

    ReferenceLibrary m_library;
    QStandardItemModel m_rows; // the shared result set: the current page's table
    QTabWidget *cxPageControl1 = nullptr;
    std::array<QTreeView *, 5> m_trees {};
    std::array<QPlainTextEdit *, 5> m_memos {};
    QLabel *Label1 = nullptr;
    QLineEdit *TxtIns = nullptr;
    QPushButton *BtnIns = nullptr;
    QPushButton *BtnCancel = nullptr;
};

} // namespace cf
