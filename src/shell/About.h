#pragma once

#include <QDialog>

namespace cf {

// The about box.
class TAboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);
};

} // namespace cf
