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
    void rewrittenOnlyWhenChanged();
};

void TestAssociation::command_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("exec");
    QTest::newRow("plain") << "/opt/cf/chengfeng" << "\"/opt/cf/chengfeng\" %f";
    QTest::newRow("space and Chinese") << "/home/u/澄枫 资料/chengfeng" << "\"/home/u/澄枫 资料/chengfeng\" %f";
    QTest::newRow("dollar and quote") << "/a$b/\"c\"/x" << "\"/a\\\\$b/\\\\\"c\\\\\"/x\" %f";
    QTest::newRow("percent") << "/a%b/x" << "\"/a%%b/x\" %f";
}

void TestAssociation::command()
{
    QFETCH(QString, executable);
    QFETCH(QString, exec);
    QCOMPARE(FileAssociation::command(executable), exec);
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

QTEST_GUILESS_MAIN(TestAssociation)
#include "tst_association.moc"
