// The .GZL type under a private data folder: written on the first run,
// rewritten only when the command changes.
#include "shell/FileAssociation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace cf;

class TestAssociation : public QObject
{
    Q_OBJECT
private slots:
    void command_data();
    void command();
    void folderWithSpace();
    void rewrittenOnlyWhenChanged();
    void systemEntryFromPackage_data();
    void systemEntryFromPackage();
};

void TestAssociation::command_data()
{
    // xdg-open takes the first word of Exec as the program, quotes and all:
    // only a path that needs no quoting can stand there.
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("exec"); // empty: the path cannot stand in an Exec line
    QTest::newRow("plain") << "/opt/cf/chengfeng" << "/opt/cf/chengfeng %f";
    QTest::newRow("Chinese") << "/home/u/澄枫资料/chengfeng" << "/home/u/澄枫资料/chengfeng %f";
    QTest::newRow("space") << "/home/u/澄枫 资料/chengfeng" << QString();
    QTest::newRow("dollar and quote") << "/a$b/\"c\"/x" << QString();
    QTest::newRow("percent") << "/a%b/x" << QString();
    QTest::newRow("backslash") << "/a\\b/x" << QString();
}

void TestAssociation::command()
{
    QFETCH(QString, executable);
    QFETCH(QString, exec);
    QCOMPARE(FileAssociation::command(executable), exec);
}

// A program in a folder whose name needs quoting is reached through a link
// in the user's data folder, so xdg-open can start it.
void TestAssociation::folderWithSpace()
{
    QTemporaryDir tmp;
    const QString bin = tmp.filePath(QStringLiteral("澄枫 资料/build/bin"));
    QVERIFY(QDir().mkpath(bin));
    const QString executable = bin + QStringLiteral("/chengfeng");
    QFile program(executable);
    QVERIFY(program.open(QIODevice::WriteOnly));
    program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    program.close();
    FileAssociation assoc(tmp.filePath(QStringLiteral("home")), {tmp.filePath(QStringLiteral("none"))});
    QVERIFY(assoc.update(executable));
    const QString exec = assoc.currentCommand();
    QVERIFY2(!exec.contains(QLatin1Char('"')), qPrintable(exec));
    QVERIFY(exec.endsWith(QStringLiteral(" %f")));
    const QString first = exec.section(QLatin1Char(' '), 0, 0);
    QCOMPARE(QFileInfo(first).canonicalFilePath(), QFileInfo(executable).canonicalFilePath());
    QVERIFY(!assoc.update(executable)); // the same again: nothing written
}

void TestAssociation::rewrittenOnlyWhenChanged()
{
    QTemporaryDir home;
    FileAssociation assoc(home.path());
    const QString first = QStringLiteral("/opt/一/chengfeng");
    QVERIFY(assoc.update(first));
    QCOMPARE(assoc.currentCommand(), FileAssociation::command(first));
    QFile mime(assoc.mimeFilePath());
    QVERIFY(mime.open(QIODevice::ReadOnly));
    const QByteArray xml = mime.readAll();
    QVERIFY(xml.contains("type=\"application/x-chengfeng-gzl\""));
    QVERIFY(xml.contains("<glob pattern=\"*.GZL\"/>"));
    QFile desktop(assoc.desktopFilePath());
    QVERIFY(desktop.open(QIODevice::ReadOnly));
    QVERIFY(desktop.readAll().contains("MimeType=application/x-chengfeng-gzl;"));
    desktop.close();

    // A mark in the file shows whether it was written again.
    QVERIFY(desktop.open(QIODevice::Append));
    desktop.write("X-Mark=kept\n");
    desktop.close();
    QVERIFY(!assoc.update(first));
    QVERIFY(desktop.open(QIODevice::ReadOnly));
    QVERIFY(desktop.readAll().contains("X-Mark=kept"));
    desktop.close();

    const QString moved = QStringLiteral("/opt/二/chengfeng");
    QVERIFY(assoc.update(moved));
    QCOMPARE(assoc.currentCommand(), FileAssociation::command(moved));
    QVERIFY(desktop.open(QIODevice::ReadOnly));
    QVERIFY(!desktop.readAll().contains("X-Mark=kept"));
}

void TestAssociation::systemEntryFromPackage_data()
{
    // %1 is the folder of the program the entry should start.
    QTest::addColumn<QString>("exec");
    QTest::addColumn<bool>("startsThis");
    QTest::newRow("found in PATH") << "chengfeng %f" << true;
    QTest::newRow("absolute") << "%1/chengfeng %f" << true;
    QTest::newRow("quoted") << "\"%1/chengfeng\" %f" << true;
    QTest::newRow("quoted with escapes") << "\"%1/../系统bin/\\\\chengfeng\" %f" << true;
    // The package's entry is the one to use whatever copy runs now (a build
    // folder's): one of the user's own would hide it.
    QTest::newRow("another program") << "%1/other %f" << false;
    QTest::newRow("not in PATH") << "chengfeng-old %f" << false;
}

void TestAssociation::systemEntryFromPackage()
{
    QFETCH(QString, exec);
    QFETCH(bool, startsThis);
    QTemporaryDir tmp;
    // Chinese in the folder, as under a user's home (a space would need the quoted form).
    const QString bin = tmp.filePath(QStringLiteral("系统bin"));
    QVERIFY(QDir().mkpath(bin));
    for (const QString &name : {QStringLiteral("chengfeng"), QStringLiteral("other")}) {
        QFile program(bin + QLatin1Char('/') + name);
        QVERIFY(program.open(QIODevice::WriteOnly));
        program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", bin.toLocal8Bit() + ':' + oldPath);

    const QString system = tmp.filePath(QStringLiteral("share"));
    QVERIFY(QDir().mkpath(system + QStringLiteral("/applications")));
    QFile entry(system + QStringLiteral("/applications/") + FileAssociation::DesktopName);
    QVERIFY(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=x\nExec=" + QString(exec).replace(QStringLiteral("%1"), bin).toUtf8() + "\n");
    entry.close();

    const QString home = tmp.filePath(QStringLiteral("home"));
    FileAssociation assoc(home, {tmp.filePath(QStringLiteral("none")), system});
    const QString executable = bin + QStringLiteral("/chengfeng");
    // An entry an earlier build copy left, with the quoted Exec xdg-open cannot start, goes.
    QVERIFY(QDir().mkpath(QFileInfo(assoc.desktopFilePath()).absolutePath()));
    QFile stale(assoc.desktopFilePath());
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("[Desktop Entry]\nType=Application\nName=澄枫资料软件\nExec=\"/build/bin/chengfeng\" %f\n");
    stale.close();
    QCOMPARE(assoc.systemEntryStarts(executable), startsThis);
    QVERIFY(!assoc.update(executable));
    QVERIFY(!QFileInfo::exists(assoc.desktopFilePath()));
    QVERIFY(!QFileInfo::exists(assoc.mimeFilePath()));
    qputenv("PATH", oldPath);
}

QTEST_GUILESS_MAIN(TestAssociation)
#include "tst_association.moc"
