#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace cf {

// The settings dialog: InfoConfig.ini, section System.
class TFrmOption : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmOption(QWidget *parent = nullptr);

    QCheckBox *refreshInfoBox() const { return CkBoxRefresh; }
    QCheckBox *autoDateBox() const { return CkBoxAutoDate; }
    QLineEdit *filePathEdit() const { return TxtFilePath; }

    // 确定(&O): writes the settings and closes; a value refused is said and the dialog stays.
    void saveOptions();
    // The ellipsis: the folder browser.
    void browseFolder();

private:
    void writeOptions();

    QCheckBox *CkBoxRefresh = nullptr;
    QCheckBox *CkBoxAutoDate = nullptr;
    QLineEdit *TxtFilePath = nullptr;
};

} // namespace cf
