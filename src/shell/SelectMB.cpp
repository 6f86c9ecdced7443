#include "shell/SelectMB.h"

#include "base/AppFolder.h"
#include "base/Error.h"
#include "base/Prompter.h"
#include "base/Texts.h"
#include "data/ProjectCopy.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace cf {

QStringList findTemplateLibraries(const QString &folder)
{
    // A project records its library by file name alone and finds it in the
    // library folder by that name: a library in a subfolder would be listed
    // here and then missing on every open.
    if (!QFileInfo(folder).isDir())
        return {};
    return QDir(folder).entryList({QStringLiteral("*.GMB")}, QDir::Files, QDir::Name);
}

TFrmSelectMB::TFrmSelectMB(const QString &targetPath, QWidget *parent)
    : QDialog(parent)
    , m_targetPath(targetPath)
{
    setObjectName(QStringLiteral("TFrmSelectMB"));
    setWindowTitle(QStringLiteral("新建工程"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *tabs = new QTabWidget(this);
    auto *page = new QWidget(tabs);
    tabs->addTab(page, QStringLiteral(" 资料模板 "));

    m_list = new QListWidget(page);
    m_list->setObjectName(QStringLiteral("ListView"));
    m_list->setViewMode(QListView::IconMode);
    m_list->setIconSize(QSize(32, 32));
    m_list->setMovement(QListView::Static);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setWordWrap(true);
    m_list->setGridSize(QSize(96, 64));
    m_list->setMinimumSize(300, 240);

    auto *picture = new QLabel(page);
    picture->setPixmap(QIcon(QStringLiteral(":/icons/library.svg")).pixmap(48, 48));
    picture->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    auto *hint = new QLabel(QStringLiteral("提示：\n\n   请在左边选中一个资料模板，然后点击“确定”按钮，就可以完成一个工程的创建。"),
                            page);
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    hint->setFixedWidth(150);
    auto *side = new QVBoxLayout;
    side->addWidget(picture);
    side->addWidget(hint);
    side->addStretch();
    auto *pageLayout = new QHBoxLayout(page);
    pageLayout->addWidget(m_list, 1);
    pageLayout->addLayout(side);

    auto *location = new QPushButton(QStringLiteral("文件保存位置"), this);
    // Six characters fill the style's own width to the frame: a character
    // more gives them room on both sides.
    location->setMinimumWidth(location->sizeHint().width() + location->fontMetrics().horizontalAdvance(QChar(0x6587)));
    auto *ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    ok->setObjectName(QStringLiteral("BtnOK"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(location);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addLayout(buttons);
    setFixedSize(sizeHint());

    connect(location, &QPushButton::clicked, this, &TFrmSelectMB::chooseLocation);
    connect(ok, &QPushButton::clicked, this, &TFrmSelectMB::create);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &TFrmSelectMB::create);

    loadLibraries();
}

void TFrmSelectMB::loadLibraries()
{
    const QIcon icon(QStringLiteral(":/icons/library.svg"));
    // The user's own libraries follow the shipped ones; a shipped name wins.
    QStringList names = findTemplateLibraries(AppFolder::templateFolder());
    for (const QString &own : findTemplateLibraries(AppFolder::userTemplateFolder()))
        if (!names.contains(own))
            names << own;
    for (const QString &name : names) {
        auto *item = new QListWidgetItem(icon, name.left(name.size() - 4), m_list);
        // File names are case-sensitive here: keep the real one for the project to record.
        item->setData(Qt::UserRole, name);
    }
}

void TFrmSelectMB::chooseLocation()
{
    const QString chosen = prompter().saveFileName(QStringLiteral("保存文件"), texts::ProjectFileFilter, QStringLiteral("GZL"),
                                                   m_targetPath);
    if (!chosen.isEmpty())
        m_targetPath = chosen;
}

void TFrmSelectMB::create()
{
    QListWidgetItem *item = m_list->currentItem();
    if (!item || !item->isSelected()) {
        prompter().information(NoSelectionMessage);
        return;
    }
    // The project is made whole before anything else happens: when that fails,
    // the file at the target stays what it was and no project window opens it.
    const QString templateFileName = item->data(Qt::UserRole).toString();
    try {
        projectcopy::createProject(projectcopy::seedPath(), m_targetPath, templateFileName);
    } catch (const Error &e) {
        prompter().error(e.message(), QStringLiteral("提示"));
        return;
    }
    m_templateFileName = templateFileName;
    accept();
}

} // namespace cf
