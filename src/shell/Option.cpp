#include "shell/Option.h"

#include "base/AppFolder.h"
#include "base/Error.h"
#include "base/IniFile.h"
#include "base/Prompter.h"
#include "base/Settings.h"
#include "records/ArchiveVolumes.h"
#include "shell/Application.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace cf {

namespace {
const QString Section = QStringLiteral("System");

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("color: navy;"));
    return l;
}
} // namespace

TFrmOption::TFrmOption(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrmOption"));
    setWindowTitle(QStringLiteral("系统设置"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *tabs = new QTabWidget(this);
    auto *page = new QWidget(tabs);
    tabs->addTab(page, QStringLiteral("常规选项"));

    CkBoxRefresh = new QCheckBox(QStringLiteral("实时刷新工程信息"), page);
    CkBoxAutoDate = new QCheckBox(QStringLiteral("自动填写日期"), page);
    TxtFilePath = new QLineEdit(page);
    auto *browse = new QToolButton(page);
    browse->setText(QStringLiteral("..."));

    auto *grid = new QVBoxLayout(page);
    grid->addWidget(heading(QStringLiteral("表  格"), page));
    grid->addWidget(CkBoxRefresh);
    grid->addWidget(CkBoxAutoDate);
    grid->addSpacing(8);
    grid->addWidget(heading(QStringLiteral("系  统"), page));
    grid->addWidget(new QLabel(QStringLiteral("默认文件位置："), page));
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(TxtFilePath, 1);
    pathRow->addWidget(browse);
    grid->addLayout(pathRow);
    grid->addStretch();

    // What the covers of archive volumes say unless 组卷 is told otherwise.
    auto *archive = new QWidget(tabs);
    tabs->addTab(archive, QStringLiteral("组卷"));
    CBoxRetention = new QComboBox(archive);
    CBoxRetention->setObjectName(QStringLiteral("CBoxRetention"));
    CBoxRetention->setEditable(true);
    CBoxRetention->addItems(VolumeSettings::RetentionChoices);
    CBoxSecrecy = new QComboBox(archive);
    CBoxSecrecy->setObjectName(QStringLiteral("CBoxSecrecy"));
    CBoxSecrecy->setEditable(true);
    CBoxSecrecy->addItems(VolumeSettings::SecrecyChoices);
    auto *archiveForm = new QFormLayout(archive);
    archiveForm->addRow(heading(QStringLiteral("案卷封面"), archive));
    archiveForm->addRow(QStringLiteral("保管期限(&K)："), CBoxRetention);
    archiveForm->addRow(QStringLiteral("密级(&M)："), CBoxSecrecy);

    auto *ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addLayout(buttons);
    resize(380, 260);
    setFixedSize(size());

    connect(ok, &QPushButton::clicked, this, &TFrmOption::saveOptions);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(browse, &QToolButton::clicked, this, &TFrmOption::browseFolder);

    const IniFile ini(AppSettings::iniPath());
    CkBoxRefresh->setChecked(ini.intValue(Section, QStringLiteral("RefreshInfo"), 0) == 1);
    CkBoxAutoDate->setChecked(ini.intValue(Section, QStringLiteral("AutoDate"), 1) == 1);
    QString folder = ini.value(Section, QStringLiteral("FilePath"));
    TxtFilePath->setText(folder.isEmpty() ? AppSettings::defaultProjectFolder() : folder);
    const VolumeSettings volumes = VolumeSettings::fromIni(ini);
    CBoxRetention->setCurrentText(volumes.retention);
    CBoxSecrecy->setCurrentText(volumes.secrecy);
}

void TFrmOption::browseFolder()
{
    const QString start = TxtFilePath->text().trimmed().isEmpty() ? QString() : TxtFilePath->text();
    const QString chosen = prompter().folderName(QStringLiteral("请选择一个默认文件路径"), start);
    if (!chosen.isEmpty())
        TxtFilePath->setText(chosen);
}

void TFrmOption::saveOptions()
{
    // A value the file cannot hold is said; nothing is written and the dialog stays.
    runGuarded([this] { writeOptions(); });
}

void TFrmOption::writeOptions()
{
    IniFile ini(AppSettings::iniPath());
    ini.setValue(Section, QStringLiteral("RefreshInfo"), CkBoxRefresh->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    // AutoDate takes effect at the next start.
    ini.setValue(Section, QStringLiteral("AutoDate"), CkBoxAutoDate->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    const QString folder = TxtFilePath->text();
    if (!folder.trimmed().isEmpty() && QFileInfo(folder.trimmed()).isDir())
        ini.setValue(Section, QStringLiteral("FilePath"), folder);
    VolumeSettings volumes;
    volumes.retention = CBoxRetention->currentText();
    volumes.secrecy = CBoxSecrecy->currentText();
    volumes.saveTo(ini);
    ini.save(AppFolder::writableFile(QStringLiteral("InfoConfig.ini")));
    AppSettings::current().RefreshInfo = CkBoxRefresh->isChecked();
    accept();
}

} // namespace cf
