// An installed application folder (share/chengfeng beside bin/) is found from the
// executable and never written; the build folder layout stays as it was.
#include "base/AppFolder.h"
#include "base/Settings.h"
#include "shell/RecentList.h"

#include "TestGuard.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace cf;

class TestInstalledFolder : public QObject
{
    Q_OBJECT
private slots:
    void locate_data();
    void locate();
    void installedGoesToUserFolders();
    void buildFolderStaysBeside();
    void templateLibrary_data();
    void templateLibrary();
};

namespace {
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
}

bool under(const QString &path, const QString &folder)
{
    return QDir::cleanPath(path).startsWith(QDir::cleanPath(folder) + QLatin1Char('/'));
}
} // namespace

void TestInstalledFolder::locate_data()
{
    QTest::addColumn<bool>("binLibrary");
    QTest::addColumn<bool>("shareFolder");
    QTest::addColumn<QString>("expected");
    QTest::newRow("build folder") << true << false << "usr/bin";
    QTest::newRow("installed") << false << true << "usr/share/chengfeng";
    QTest::newRow("build folder wins") << true << true << "usr/bin";
    QTest::newRow("neither") << false << false << "usr/bin";
}

void TestInstalledFolder::locate()
{
    QFETCH(bool, binLibrary);
    QFETCH(bool, shareFolder);
    QFETCH(QString, expected);
    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("usr/bin"));
    if (binLibrary)
        QDir(root.path()).mkpath(QStringLiteral("usr/bin/模板库"));
    if (shareFolder)
        QDir(root.path()).mkpath(QStringLiteral("usr/share/chengfeng/模板库"));
    QCOMPARE(AppFolder::locate(root.filePath(QStringLiteral("usr/bin"))), root.filePath(expected));
}

void TestInstalledFolder::installedGoesToUserFolders()
CF_TRY {
    QTemporaryDir root;
    const QString share = root.filePath(QStringLiteral("usr/share/chengfeng"));
    QDir().mkpath(share + QStringLiteral("/模板库"));
    QDir().mkpath(root.filePath(QStringLiteral("usr/bin")));
    // Writable by its owner here, as an installed folder is for root: still not written.
    AppFolder::setLocated(root.filePath(QStringLiteral("usr/bin")));
    QCOMPARE(AppFolder::path(), share);
    QVERIFY(!AppFolder::isWritable());

    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QCOMPARE(AppFolder::writableFile(QStringLiteral("InfoConfig.ini")), config + QStringLiteral("/InfoConfig.ini"));
    QCOMPARE(AppSettings::iniPath(), config + QStringLiteral("/InfoConfig.ini"));
    QCOMPARE(RecentList::defaultPath(), config + QStringLiteral("/Info.SYS"));

    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString lists = AppFolder::userFolder(QStringLiteral("其他资料"));
    QCOMPARE(lists, data + QStringLiteral("/其他资料"));
    QVERIFY(QFileInfo(lists).isDir());

    // The project folder lies in the user's documents and is made when a dialog first needs it.
    const QString projects = AppSettings::defaultProjectFolder();
    QVERIFY2(!under(projects, root.path()), qPrintable(projects));
    QVERIFY(under(projects, QDir::homePath()));
    QVERIFY(projects.endsWith(QStringLiteral("/我的工程")));
    QDir(projects).removeRecursively();
    AppSettings settings;
    settings.load(AppSettings::iniPath());
    QCOMPARE(settings.FilePath, projects);
    QCOMPARE(settings.projectFolder(), projects);
    QVERIFY(QFileInfo(projects).isDir());

    // A folder the user chose is never made for them.
    settings.FilePath = root.filePath(QStringLiteral("elsewhere"));
    QCOMPARE(settings.projectFolder(), settings.FilePath);
    QVERIFY(!QFileInfo::exists(settings.FilePath));

    QCOMPARE(QDir(share).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList {QStringLiteral("模板库")});
}
CF_TEST_GUARD

void TestInstalledFolder::buildFolderStaysBeside()
CF_TRY {
    QTemporaryDir bin;
    QDir(bin.path()).mkpath(QStringLiteral("模板库"));
    AppFolder::setLocated(bin.path());
    QCOMPARE(AppFolder::path(), bin.path());
    QVERIFY(AppFolder::isWritable());
    QCOMPARE(AppFolder::writableFile(QStringLiteral("Info.SYS")), bin.filePath(QStringLiteral("Info.SYS")));
    QCOMPARE(AppFolder::userFolder(QStringLiteral("其他资料")), bin.filePath(QStringLiteral("其他资料")));
    QCOMPARE(AppSettings::defaultProjectFolder(), bin.filePath(QStringLiteral("我的工程")));
}
CF_TEST_GUARD

void TestInstalledFolder::templateLibrary_data()
{
    QTest::addColumn<bool>("shipped");
    QTest::addColumn<bool>("own");
    QTest::addColumn<bool>("expectOwn");
    QTest::newRow("shipped only") << true << false << false;
    QTest::newRow("user's only") << false << true << true;
    QTest::newRow("shipped wins") << true << true << false;
    QTest::newRow("neither names the shipped place") << false << false << false;
}

void TestInstalledFolder::templateLibrary()
{
    QFETCH(bool, shipped);
    QFETCH(bool, own);
    QFETCH(bool, expectOwn);
    QTemporaryDir root;
    QDir().mkpath(root.filePath(QStringLiteral("usr/share/chengfeng/模板库")));
    AppFolder::setLocated(root.filePath(QStringLiteral("usr/bin")));
    const QString name = QStringLiteral("测试库.GMB");
    const QString shippedPath = QDir(AppFolder::templateFolder()).filePath(name);
    const QString ownPath = QDir(AppFolder::userTemplateFolder()).filePath(name);
    QVERIFY(under(ownPath, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));
    QFile::remove(ownPath);
    if (shipped)
        touch(shippedPath);
    if (own)
        touch(ownPath);
    QCOMPARE(AppFolder::templateLibrary(name), expectOwn ? ownPath : shippedPath);
    QFile::remove(ownPath);
}

QTEST_GUILESS_MAIN(TestInstalledFolder)
#include "tst_installedfolder.moc"
