#include "project/TFrmChild.h"

#include "document/DocumentHost.h"
#include "project/DocumentCycle.h"
#include "project/ProjectSession.h"

#include <QCloseEvent>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeView>

namespace cf {

namespace {
DocumentHostFactory &factorySlot()
{
    static DocumentHostFactory factory;
    return factory;
}
} // namespace

struct TFrmChild::Private : DocumentView
{
    ProjectSession session;
    std::unique_ptr<DocumentHost> host;
    std::unique_ptr<DocumentCycle> cycle;

    void hideDocumentTab() override {}
    void showDocumentTab(const QString &) override {}
    void setOfficeGroupEnabled(bool) override {}
    void setNewTableVisible(bool) override {}
    void setSelectionText(const QString &) override {}
};

TFrmChild::TFrmChild(const QString &projectPath, QWidget *parent)
    : QWidget(parent), d(std::make_unique<Private>())
{
    d->session.projectPath = projectPath;
    setWindowTitle(projectPath);
    m_treeGC = new QTreeView(this);
    m_treeMB = new QTreeView(this);
    m_tabDocuments = new QTabWidget(this);
    m_toolBar = new QToolBar(this);
    if (auto f = factorySlot())
        d->host = f(this);
    d->cycle = std::make_unique<DocumentCycle>(d->session, d->host.get(), *d);
}

TFrmChild::~TFrmChild() = default;

void TFrmChild::setHostFactory(DocumentHostFactory factory) { factorySlot() = std::move(factory); }
DocumentHostFactory TFrmChild::hostFactory() { return factorySlot(); }

void TFrmChild::setNewProject(const QString &templateFileName)
{
    d->session.TemplateFileName = templateFileName;
    d->session.IsNewProject = true;
}

QString TFrmChild::caption() const { return d->session.projectPath; }
void TFrmChild::closeProject() { d->cycle->closeStep(); emit projectClosed(); }
bool TFrmChild::isDocumentPageActive() const { return false; }
bool TFrmChild::projectTreeHasFocus() const { return m_treeGC->hasFocus(); }
bool TFrmChild::templateTreeHasFocus() const { return m_treeMB->hasFocus(); }
ProjectSession &TFrmChild::session() { return d->session; }
void TFrmChild::refreshInfo() {}
DocumentHost *TFrmChild::host() const { return d->host.get(); }
DocumentCycle &TFrmChild::cycle() { return *d->cycle; }

void TFrmChild::showEvent(QShowEvent *event) { QWidget::showEvent(event); }
void TFrmChild::closeEvent(QCloseEvent *event) { closeProject(); QWidget::closeEvent(event); }

} // namespace cf
