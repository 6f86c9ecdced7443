// The new-project dialog on real files: the library list, the seed copy and
// what the new project records.
#include "DamagedFiles.h"
#include "Fixtures.h"
#include "RecordingPrompter.h"

#include "base/AppFolder.h"
#include "project/ProjectSession.h"
#include "shell/SelectMB.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMultiMap>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace cf;

class TestNewProject : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void texts_data();
    void texts();
    void buttonTextsHaveRoom();
    void emptyLibraryFolder();
    void libraryListedAndRecorded();
    void everyListedLibraryIsFoundAgain();
    void seedMissingKeepsExistingFile();
    void seedIsNeverTheTarget();
    void unreadableLibraryIsRefused();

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

void TestNewProject::texts_data()
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("text");
    QTest::newRow("caption") << "caption" << "新建工程";
    QTest::newRow("tab") << "tab" << " 资料模板 ";
    QTest::newRow("hint") << "label"
                          << "提示：\n\n   请在左边选中一个资料模板，然后点击“确定”按钮，就可以完成一个工程的创建。";
    QTest::newRow("location") << "button" << "文件保存位置";
    QTest::newRow("ok") << "button" << "确定(&O)";
    QTest::newRow("cancel") << "button" << "取消(&C)";
    QTest::newRow("save title") << "save dialog" << "保存文件";
    QTest::newRow("save filter") << "save dialog" << "澄枫资料软件(*.GZL)|*.GZL";
    QTest::newRow("save suffix") << "save dialog" << "GZL";
}

void TestNewProject::texts()
{
    QFETCH(QString, part);
    QFETCH(QString, text);

    test::TestPrompter p;
    const QString target = m_home->filePath(QStringLiteral("工程.GZL"));
    TFrmSelectMB dialog(target);
    QMultiMap<QString, QString> shown;
    shown.insert(QStringLiteral("caption"), dialog.windowTitle());
    for (QTabWidget *tabs : dialog.findChildren<QTabWidget *>()) {
        for (int i = 0; i < tabs->count(); ++i)
            shown.insert(QStringLiteral("tab"), tabs->tabText(i));
    }
    for (QLabel *l : dialog.findChildren<QLabel *>())
        shown.insert(QStringLiteral("label"), l->text());
    for (QPushButton *b : dialog.findChildren<QPushButton *>())
        shown.insert(QStringLiteral("button"), b->text());
    dialog.chooseLocation();
    QCOMPARE(p.dialogs.size(), 1);
    for (const QString &t : p.dialogs[0].mid(0, 3))
        shown.insert(QStringLiteral("save dialog"), t);
    // The save dialog starts on the target itself.
    QCOMPARE(p.dialogs[0].at(3), target);
    QVERIFY2(shown.values(part).contains(text), qPrintable(shown.values(part).join(QLatin1Char('|'))));
}

// Each button's text is drawn clear of its frame on both sides.
void TestNewProject::buttonTextsHaveRoom()
{
    // The program's face and size, as the application sets them.
    const QFont before = QApplication::font();
    QFont face(QStringLiteral("宋体"));
    face.setPixelSize(12);
    QApplication::setFont(face);
    const auto restore = qScopeGuard([&] { QApplication::setFont(before); });
    TFrmSelectMB dialog(m_home->filePath(QStringLiteral("工程.GZL")));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QList<QPushButton *> buttons = dialog.findChildren<QPushButton *>();
    QVERIFY(!buttons.isEmpty());
    for (QPushButton *b : buttons) {
        const QImage image = b->grab().toImage();
        // Ink: the text's dark pixels, well darker than the frame.
        int left = image.width(), right = -1;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (qGray(image.pixel(x, y)) < 90) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        QVERIFY2(right >= 0, qPrintable(b->text()));
        // At least half a character of space between the text and the frame.
        const int room = b->fontMetrics().horizontalAdvance(QChar(0x6587)) / 2;
        const QString where = QStringLiteral("%1: text from %2 to %3 of %4").arg(b->text()).arg(left).arg(right).arg(image.width());
        QVERIFY2(left >= room && image.width() - 1 - right >= room, qPrintable(where));
    }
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
    QCOMPARE(p.log[0].caption, QStringLiteral("提示"));
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!QFile::exists(target));
}

void TestNewProject::libraryListedAndRecorded()
{
    test::makeProjectFile(libraryFolder() + QStringLiteral("/StandardFile.GDB"), test::standardInfo());
    test::makeLibrary(libraryFolder() + QStringLiteral("/A.GMB"), {{1, 0, QStringLiteral("土建"), 0, {}, {}, {}}});
    test::makeLibrary(libraryFolder() + QStringLiteral("/b.gmb"), {});
    // Only library files directly in the folder: one in a folder, even one named
    // like a library, is not listed (a project could not find it again).
    QVERIFY(QDir().mkpath(libraryFolder() + QStringLiteral("/市政.GMB")));
    test::makeLibrary(libraryFolder() + QStringLiteral("/市政.GMB/道路.GMB"), {});
    QVERIFY(QDir().mkpath(libraryFolder() + QStringLiteral("/旧版")));
    test::makeLibrary(libraryFolder() + QStringLiteral("/旧版/旧.GMB"), {});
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
    QCOMPARE(names, (QStringList {QStringLiteral("A"), QStringLiteral("b")}));

    list->setCurrentRow(0);
    dialog.create();
    QVERIFY(p.log.isEmpty());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.templateFileName(), QStringLiteral("A.GMB"));
    QCOMPARE(dialog.targetPath(), target);

    // What the project window does with it.
    ProjectSession session;
    session.projectPath = target;
    session.templateFileName = dialog.templateFileName();
    session.isNewProject = true;
    QCOMPARE(session.openProject(), ProjectSession::OpenResult::Opened);
    QCOMPARE(session.project().templateName(), QStringLiteral("A.GMB"));
    QCOMPARE(session.project().infoValue(QStringLiteral("工程名称")), QStringLiteral("Site1"));
}

// Whatever the dialog lists, the project made from it opens again with its library.
void TestNewProject::everyListedLibraryIsFoundAgain()
{
    test::makeProjectFile(libraryFolder() + QStringLiteral("/StandardFile.GDB"), test::standardInfo());
    test::makeLibrary(libraryFolder() + QStringLiteral("/A.GMB"), {{1, 0, QStringLiteral("土建"), 0, {}, {}, {}}});
    QVERIFY(QDir().mkpath(libraryFolder() + QStringLiteral("/市政.GMB")));
    test::makeLibrary(libraryFolder() + QStringLiteral("/市政.GMB/道路.GMB"), {});
    QVERIFY(QDir().mkpath(libraryFolder() + QStringLiteral("/空.GMB")));
    const QString own = AppFolder::userTemplateFolder();
    QVERIFY(QDir().mkpath(own + QStringLiteral("/桥梁.GMB")));
    test::makeLibrary(own + QStringLiteral("/自己.GMB"), {});
    test::makeLibrary(own + QStringLiteral("/桥梁.GMB/桥.GMB"), {});
    const auto cleanUp = qScopeGuard([&] { QDir(own).removeRecursively(); });

    QStringList listed;
    for (int row = 0;; ++row) {
        const QString target = m_home->filePath(QStringLiteral("工程%1.GZL").arg(row));
        test::TestPrompter p;
        TFrmSelectMB dialog(target);
        if (row >= dialog.libraryList()->count())
            break;
        dialog.libraryList()->setCurrentRow(row);
        listed << dialog.libraryList()->item(row)->text();
        dialog.create();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        {
            ProjectSession made;
            made.projectPath = target;
            made.templateFileName = dialog.templateFileName();
            made.isNewProject = true;
            QCOMPARE(made.openProject(), ProjectSession::OpenResult::Opened);
        }
        ProjectSession reopened;
        reopened.projectPath = target;
        QVERIFY2(reopened.openProject() == ProjectSession::OpenResult::Opened, qPrintable(listed.last()));
        QVERIFY2(reopened.openLibrary(), qPrintable(listed.last()));
    }
    QCOMPARE(listed, (QStringList {QStringLiteral("A"), QStringLiteral("自己")}));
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
    QCOMPARE(p.log.size(), 1);
    QVERIFY(p.log[0].text.contains(QStringLiteral("StandardFile.GDB")));
    QVERIFY(dialog.templateFileName().isEmpty());
    QVERIFY(dialog.result() != int(QDialog::Accepted));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    QCOMPARE(QDir(m_home->path()).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("旧工程.GZL")});
}

void TestNewProject::seedIsNeverTheTarget()
{
    const QString seed = libraryFolder() + QStringLiteral("/StandardFile.GDB");
    test::makeProjectFile(seed, test::standardInfo());
    test::makeLibrary(libraryFolder() + QStringLiteral("/A.GMB"), {});
    QFile f(seed);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();

    test::TestPrompter p;
    TFrmSelectMB dialog(seed);
    dialog.libraryList()->setCurrentRow(0);
    dialog.create();
    QCOMPARE(p.log.size(), 1);
    QVERIFY(dialog.result() != int(QDialog::Accepted));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
}

// The library is read through before the project is made: a damaged one is
// named in the message, and nothing is made at the target.
void TestNewProject::unreadableLibraryIsRefused()
{
    test::makeProjectFile(libraryFolder() + QStringLiteral("/StandardFile.GDB"), test::standardInfo());
    const QString sound = m_home->filePath(QStringLiteral("sound.GMB"));
    test::makeLibrary(sound, {{1, 0, QStringLiteral("土建"), 1, {}, {}, deflateBytes(QByteArray(100000, 'x'), 0)}});
    const QString library = libraryFolder() + QStringLiteral("/坏.GMB");
    test::damage(test::Damage::FlippedPage, sound, library, PasswordKind::Library, QString(), QString());
    const QString target = m_home->filePath(QStringLiteral("新工程.GZL"));

    test::TestPrompter p;
    TFrmSelectMB dialog(target);
    dialog.libraryList()->setCurrentRow(0);
    dialog.create();
    QCOMPARE(p.log.size(), 1);
    QVERIFY2(p.log[0].text.contains(library), qPrintable(p.log[0].text));
    QVERIFY(dialog.result() != int(QDialog::Accepted));
    QVERIFY(!QFileInfo::exists(target));
}

QTEST_MAIN(TestNewProject)
#include "tst_newproject.moc"
