#pragma once

#include "environment/Environment.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTabWidget;

namespace cf {

class OfficeProcess;

// "平台工作环境": the machine's report and the checks of the word processor and
// the special-character font. Values are read once, when the window is made.
class TFrmEnvironment : public QDialog
{
    Q_OBJECT
public:
    // Reads the live system; office is the program's running office (may be null).
    explicit TFrmEnvironment(OfficeProcess *office, QWidget *parent = nullptr);
    // Shows the given report (tests).
    TFrmEnvironment(const QList<Environment::Row> &system, const Environment::Office &office, QWidget *parent = nullptr);

    // Created over the program's office, shown modally and discarded.
    static void execModal(QWidget *parent);

    QLabel *LblOS = nullptr, *LblCPU = nullptr, *LblDisplay = nullptr, *LblTotalPhys = nullptr,
           *LblAvailPhys = nullptr, *LblTotalPageFile = nullptr, *LblAvailPageFile = nullptr,
           *LblTotalVirtual = nullptr, *LblAvailVirtual = nullptr, *LblMemoryLoad = nullptr;
    QLabel *LblVer = nullptr, *LblState = nullptr, *Label17 = nullptr;
    QPushButton *BtnInstallSign = nullptr, *BtnCancel = nullptr;
    QTabWidget *PageControl = nullptr;

    void reinstallFonts();

private:
    void build(const QList<Environment::Row> &system, const Environment::Office &office);
};

} // namespace cf
