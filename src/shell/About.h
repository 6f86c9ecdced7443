#pragma once

#include <QDialog>

namespace cf {

// The about box: the program's version, the office's (as the environment
// report words it; empty when no office answered) and the web page of the settings.
class TAboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr, const QString &officeVersion = {});
};

} // namespace cf
