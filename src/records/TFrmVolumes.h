#pragma once

#include "records/ArchiveVolumes.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace cf {

class OfficeProcess;
class TFrmChild;

// "组卷": the chosen part of the project (default all of it) is counted page
// by page, the planned volumes are shown with their records and pages before
// anything is written, a record at the edge of a part can be moved to the
// neighbouring part, and "组卷(&W)" writes one PDF per volume. The project file
// is only read; the open record's edits are stored first.
class TFrmVolumes : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmVolumes(TFrmChild &window, QWidget *parent = nullptr);
    ~TFrmVolumes() override;

    // "组卷(&V)…": the dialog, modal, for the project window.
    static void execFor(TFrmChild &window, QWidget *parent);
    // The office the records go through (default: the application's shared one).
    static void setOfficeProvider(std::function<OfficeProcess *()> provider);

    // "计算页数(&J)": converts the chosen records under the progress window and shows the plan.
    void BtnCountClick();
    // "移到上一册(&U)" / "移到下一册(&D)" on the selected record.
    void moveSelected(bool toNext);
    // "组卷(&W)": writes the volumes into the output folder.
    void BtnWriteClick();

    const std::vector<Volume> &volumes() const { return m_volumes; }
    QTreeWidget *planTree() const { return m_plan; }
    QListWidget *scope() const { return m_scope; }
    QComboBox *rule() const { return m_rule; }
    QSpinBox *pageLimit() const { return m_limit; }
    QLineEdit *folder() const { return m_folder; }
    QPushButton *writeButton() const { return m_write; }
    // The files of the last write.
    const std::vector<VolumeFile> &written() const { return m_written; }

private:
    void replan();
    void showPlan(int selectVolume = -1, qint64 selectRecord = 0);
    void updateButtons();
    void stale();
    QStringList chosenNodes() const;

    TFrmChild &m_window;
    std::unique_ptr<ArchiveVolumes> m_maker;
    std::vector<Volume> m_volumes;
    std::vector<VolumeFile> m_written;
    bool m_countedPdfA = false;
    QListWidget *m_scope = nullptr;
    QComboBox *m_rule = nullptr;
    QSpinBox *m_limit = nullptr;
    QLineEdit *m_code = nullptr;
    QComboBox *m_retention = nullptr;
    QComboBox *m_secrecy = nullptr;
    QCheckBox *m_pdfA = nullptr;
    QLineEdit *m_folder = nullptr;
    QTreeWidget *m_plan = nullptr;
    QLabel *m_summary = nullptr;
    QPushButton *m_count = nullptr;
    QPushButton *m_up = nullptr;
    QPushButton *m_down = nullptr;
    QPushButton *m_write = nullptr;
};

} // namespace cf
