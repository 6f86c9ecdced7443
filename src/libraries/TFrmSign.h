#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace cf {

// The symbol sets of 特殊字符/SpecialSign.ini.
namespace signs {

inline const QString Section = QStringLiteral("SpecialSign");
inline const QString EmptyInsertMessage = QStringLiteral("插入内容为空，请在你选择的符号单元格双击？");
constexpr int Columns = 16;
constexpr int Rows = 10;
constexpr int MaxItems = Columns * Rows;

struct Set
{
    QString caption, key;
};
// In list order.
const std::vector<Set> &sets();

// SpecialSign.ini beside the executable.
QString filePath();
// One value split into its items: semicolons and blanks (codes 1 to 32)
// separate them, a quoted item runs to the next lone quote (a doubled quote
// stands for one), and a semicolon ending the value gives one more empty item.
QStringList splitItems(const QString &value);
// The symbols of a set as the grid shows them (at most MaxItems); none when the file is missing.
QStringList items(const Set &set);

} // namespace signs

// "符号": a grid of symbols; double clicks collect them in TxtInsSign and
// "插入(&I)" delivers the text. Mode 1 serves the document, mode 0 the names
// dialog; what delivering does is given by whoever opens the window.
class TFrmSign : public QDialog
{
    Q_OBJECT
public:
    using Deliver = std::function<void(const QString &)>;

    TFrmSign(int mode, Deliver deliver, QWidget *parent = nullptr);
    ~TFrmSign() override;

    // Mode 1: the one modeless window; restored to its normal size when it
    // exists, else made and shown. Returns it.
    static TFrmSign *showForDocument(Deliver deliver, QWidget *parent = nullptr);
    static TFrmSign *documentWindow();
    // Mode 0: modal, discarded when it closes.
    static void runForNames(Deliver deliver, QWidget *parent = nullptr);

    int mode() const { return m_mode; }
    void setDeliver(Deliver deliver) { m_deliver = std::move(deliver); }
    // Loads the set of list entry index into the grid.
    void loadSet(int index);
    QString cellText(int row, int column) const;
    QString previewText() const;

    QTabWidget *PageControl1 = nullptr;
    QComboBox *CBoxSign = nullptr;
    QLabel *PanelSign = nullptr;
    QTableWidget *GridSign = nullptr;
    QLineEdit *TxtInsSign = nullptr;
    QPushButton *BtnInsert = nullptr;
    QPushButton *BtnClose = nullptr;

    void showSignSet(int index);
    void previewCell(int row, int column);
    void addCellSign();
    void insertSign();

protected:
    void showEvent(QShowEvent *event) override;

private:
    int m_mode;
    Deliver m_deliver;
    bool m_shown = false;
};

} // namespace cf
