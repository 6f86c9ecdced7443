#pragma once

#include "libraries/SymbolSets.h"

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
