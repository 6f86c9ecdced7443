#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace cf {

// "新建资料文档": the names of the documents to make, one a line. In template
// mode the lines go to AddTemplateDocuments, in quick-add mode to
// QuickAddDocuments; the launcher runs the operation once the dialog is gone.
class TFrmCreateGrid : public QDialog
{
    Q_OBJECT
public:
    enum class Mode { Template, QuickAdd };

    static inline const QString Caption = QStringLiteral("新建资料文档");
    static inline const QString QuickAddCaption = QStringLiteral("从当前选中表格-快速增加");
    static inline const QString CopyPrefix = QStringLiteral("复件 ");

    // quickAddName: the focused node's name (quick-add mode; null when none is focused).
    explicit TFrmCreateGrid(Mode mode, const QString &quickAddName = QString(), QWidget *parent = nullptr);
    ~TFrmCreateGrid() override;

    // The open dialog, for the symbol picker; null when none is open.
    static TFrmCreateGrid *instance();
    // What "特殊字符" opens: the symbol picker in its first mode, modal.
    static void setSignPicker(std::function<void(TFrmCreateGrid &)> picker);

    Mode mode() const { return m_mode; }
    // The list's lines, as a multi-line edit counts them.
    QStringList lines() const;
    void setLines(const QStringList &lines);
    // Replaces the list's selection with text (at the caret when nothing is selected).
    void insertText(const QString &text);

    // Runs the dialog modally; true and the lines when confirmed.
    static bool run(Mode mode, const QString &quickAddName, QWidget *parent, QStringList &names);

    // The controls, by their names.
    QPlainTextEdit *MemoDocName = nullptr;
    QSpinBox *cxSpinPage = nullptr;
    QPushButton *BtnListOpen = nullptr;
    QPushButton *BtnListSave = nullptr;
    QPushButton *BtnSign = nullptr;
    QPushButton *BtnOK = nullptr;
    QPushButton *Button2 = nullptr;

    void loadNameList();
    void saveNameList();
    void pickSign();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void countNames();
    void fitNamesToCount(int value);

    Mode m_mode;
    bool m_spinByUser = false;
    QLineEdit *m_spinEdit = nullptr;
};

} // namespace cf
