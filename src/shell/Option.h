#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace cf {

// The settings dialog: InfoConfig.ini, section System, and the volumes' Archive.
class TFrmOption : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmOption(QWidget *parent = nullptr);

    QCheckBox *refreshInfoBox() const { return CkBoxRefresh; }
    QCheckBox *autoDateBox() const { return CkBoxAutoDate; }
    QLineEdit *filePathEdit() const { return TxtFilePath; }
    QComboBox *retentionBox() const { return CBoxRetention; }
    QComboBox *secrecyBox() const { return CBoxSecrecy; }

    // 确定(&O): writes the settings and closes; a value refused is said and the dialog stays.
    void saveOptions();
    // The ellipsis: the folder browser.
    void browseFolder();

private:
    void writeOptions();

    QCheckBox *CkBoxRefresh = nullptr;
    QCheckBox *CkBoxAutoDate = nullptr;
    QLineEdit *TxtFilePath = nullptr;
    QComboBox *CBoxRetention = nullptr;
    QComboBox *CBoxSecrecy = nullptr;
};

} // namespace cf
