// The new-project dialog on real files: the library list, the seed copy and
// what the new project records.
#include "Fixtures.h"
#include "TestPrompter.h"

#include "base/AppFolder.h"
#include "project/ProjectSession.h"
#include "shell/SelectMB.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace cf;

class TestNewProject : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void emptyLibraryFolder();
    void libraryListedAndRecorded();
    void seedMissingKeepsExistingFile();

private:
    QString libraryFolder() const { return m_home->filePath(QStringLiteral("模板库")); }
    std::unique_ptr<QTemporaryDir> m_home;
};

void TestNewProject::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    AppFolder::setPath(m_home->path());
    QVERIFY(QDir().mkpath(libraryFolder()));
}

void TestNewProject::emptyLibraryFolder()
{
    test::makeProjectFile(libraryFolder() + QStringLiteral("/StandardFile.GDB"), test::standardInfo());
    test::TestPrompter p;
    const QString target = m_home->filePath(QStringLiteral("新工程.GZL"));
    TFrmSelectMB dialog(target);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("新建工程"));
    QCOMPARE(dialog.libraryList()->count(), 0);
    dialog.create();
    QCOMPARE(p.texts(), QStringList {QStringLiteral("您没有选择可用的模板,无法新建工程文件？")});
    QCOMPARE(p.messages[0].caption, QStringLiteral("提示"));
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!QFile::exists(target));
}

void TestNewProject::libraryListedAndRecorded()
{
    test::makeProjectFile(libraryFolder() + QStringLiteral("/StandardFile.GDB"), test::standardInfo());
    test::makeLibrary(libraryFolder() + QStringLiteral("/A.GMB"), {{1, 0, QStringLiteral("土建"), 0, {}, {}, {}}});
    QVERIFY(QDir().mkpath(libraryFolder() + QStringLiteral("/市政")));
    test::makeLibrary(libraryFolder() + QStringLiteral("/市政/道路.GMB"), {});
    QFile other(libraryFolder() + QStringLiteral("/说明.txt"));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.close();

    // An existing file at the target is replaced by a fresh project.
    const QString target = m_home->filePath(QStringLiteral("Site1.GZL"));
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("an older file");
    old.close();

    test::TestPrompter p;
    TFrmSelectMB dialog(target);
    QListWidget *list = dialog.libraryList();
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    QCOMPARE(names, (QStringList {QStringLiteral("A"), QStringLiteral("道路")}));

    list->setCurrentRow(0);
    dialog.create();
    QVERIFY(p.messages.isEmpty());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.templateFileName(), QStringLiteral("A.GMB"));
    QCOMPARE(dialog.targetPath(), target);

    // What the project window does with it.
    ProjectSession session;
    session.projectPath = target;
    session.TemplateFileName = dialog.templateFileName();
    session.IsNewProject = true;
    QCOMPARE(session.openProject(), ProjectSession::OpenResult::Opened);
    QCOMPARE(session.project().templateName(), QStringLiteral("A.GMB"));
    QCOMPARE(session.project().infoValue(QStringLiteral("工程名称")), QStringLiteral("Site1"));
}

void TestNewProject::seedMissingKeepsExistingFile()
{
    test::makeLibrary(libraryFolder() + QStringLiteral("/A.GMB"), {});
    const QString target = m_home->filePath(QStringLiteral("旧工程.GZL"));
    test::makeProjectFile(target, test::standardInfo(), QStringLiteral("Old.GMB"));
    QFile f(target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();

    test::TestPrompter p;
    TFrmSelectMB dialog(target);
    dialog.libraryList()->setCurrentRow(0);
    dialog.create();
    QCOMPARE(p.messages.size(), 1);
    QVERIFY(p.messages[0].text.contains(QStringLiteral("StandardFile.GDB")));
    QVERIFY(dialog.templateFileName().isEmpty());
    QVERIFY(dialog.result() != int(QDialog::Accepted));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    QCOMPARE(QDir(m_home->path()).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("旧工程.GZL")});
}

QTEST_MAIN(TestNewProject)
#include "tst_newproject.moc"
