#pragma once

#include "document/OutputHost.h"

#include <QDialog>
#include <QHash>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace cf {
namespace pdfsign {
struct Certificate;
}

class OfficeProcess;
class OutputObserver;
struct OutputRun;
class TFrmChild;
struct TreeNode;

// "批量打印": the project tree with check boxes; "打印(&P)" prints every checked
// record in display order, "导出PDF(&D)…" makes the PDF archive of them. Both
// go through a hidden host on the office, never through the window's document.
class TFrmBatchPrint : public QDialog
{
    Q_OBJECT
public:
    static inline const QString Heading = QStringLiteral("对所有勾选的资料表格进行连续打印。");
    static inline const QString NothingChecked = QStringLiteral("请先勾选要打印或导出的资料表格。");

    explicit TFrmBatchPrint(TFrmChild &window, QWidget *parent = nullptr);
    ~TFrmBatchPrint() override;

    // The printer and its options, asked once per run; false: cancelled.
    // The default shows the print dialog; tests answer it.
    using PrinterChooser = std::function<bool(OutputHost::PrintOptions &options, QWidget *parent)>;
    static void setPrinterChooser(PrinterChooser chooser);
    // The office the output goes through (default: the application's shared one).
    static void setOfficeProvider(std::function<OfficeProcess *()> provider);

    // "批量打印(&L)": the dialog, modal, for the project window.
    static void execFor(TFrmChild &window, QWidget *parent);
    // "导出PDF(&D)…" of the file menu: the whole project as one PDF with its outline.
    static void exportWholeProject(TFrmChild &window);

    QTreeWidget *tree() const { return m_tree; }
    // Items by node ID; checking one checks everything below it.
    QTreeWidgetItem *item(const QString &id) const;
    // The checked records' IDs in display order.
    QStringList checkedDocuments() const;
    // Fills the tree now (the dialog's timer does it once it is shown).
    void fillTree();

    void printSelected();
    void exportSelected();

private:
    // Runs one output under the progress window and reports what failed.
    static void runOutput(TFrmChild &window, const QStringList &ids, const QString &title,
                          const std::function<OutputRun(class ProjectOutput &, OutputObserver &)> &work,
                          const QString &doneText, const struct pdfsign::Certificate *certificate = nullptr);
    QTreeWidgetItem *addItem(QTreeWidgetItem *parent, const TreeNode &node);

    TFrmChild &m_window;
    QLabel *m_heading = nullptr;
    QLabel *m_hint = nullptr;
    QTreeWidget *m_tree = nullptr;
    QComboBox *m_pdfKind = nullptr;
    QCheckBox *m_pdfA = nullptr;
    QCheckBox *m_signPdf = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_export = nullptr;
    QPushButton *m_close = nullptr;
    bool m_filled = false;
    QHash<QString, QTreeWidgetItem *> m_byId;
    std::vector<std::pair<QString, QTreeWidgetItem *>> m_documents; // display order
};

} // namespace cf
