#pragma once

#include "records/GcInfo.h"

#include <QDialog>

class QPushButton;
class QTreeWidget;

namespace cf {

class ProjectSession;

// "工程概况": the shown project information fields of the open project, their
// values and "实时刷新" flags; "导入" takes values from another project file.
class TFrmGcInfo : public QDialog
{
    Q_OBJECT
public:
    enum Column { ColId = 0, ColName = 1, ColValue = 2, ColRef = 3 };

    explicit TFrmGcInfo(ProjectSession &session, QWidget *parent = nullptr);

    // Modal, for one use.
    static void run(ProjectSession &session, QWidget *parent);

    QTreeWidget *tree() const { return m_tree; }
    QPushButton *loadButton() const { return m_load; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

    void storeInfo();
    void loadInfoFile();

private:
    void fill();
    void takeEdits();

    GcInfo m_info;
    QTreeWidget *m_tree = nullptr;
    QPushButton *m_load = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace cf
