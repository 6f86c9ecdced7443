#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QListWidget;
class QPushButton;

namespace cf {

// The template libraries (*.GMB files) directly in folder, file names without
// folder, sorted by name. Subfolders are not searched: a project finds its
// library by file name in the library folder only.
QStringList findTemplateLibraries(const QString &folder);

// The new-project dialog: the user picks the template library, the dialog
// makes the project file from the seed. The caller then creates the project
// window for targetPath() with templateFileName().
class TFrmSelectMB : public QDialog
{
    Q_OBJECT
public:
    static inline const QString NoSelectionMessage =
        QStringLiteral("您没有选择可用的模板,无法新建工程文件？");

    explicit TFrmSelectMB(const QString &targetPath, QWidget *parent = nullptr);

    QString targetPath() const { return m_targetPath; }
    // The chosen library's file name ("<item>.GMB"); set once the project file exists.
    QString templateFileName() const { return m_templateFileName; }
    QListWidget *libraryList() const { return m_list; }

    // 确定(&O) / double-click: makes the project file; accepts the dialog on success.
    void create();
    // 文件保存位置
    void chooseLocation();

private:
    void loadLibraries();

    QString m_targetPath;
    QString m_templateFileName;
    QListWidget *m_list = nullptr;
};

} // namespace cf
