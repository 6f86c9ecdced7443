// Save As: a consistent copy of the project that is open, made while its
// connection stays open, and a failed copy that leaves the target alone.
#include "Fixtures.h"
#include "TestGuard.h"

#include "base/Error.h"
#include "data/ProjectCopy.h"
#include "data/ProjectFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace cf;

class TestProjectCopy : public QObject
{
    Q_OBJECT
private slots:
    void copyWhileOpen();
    void failedCopyLeavesTarget();
    void copyOntoItself();
    void createdWhole();
    void createFailsLeavingTarget_data();
    void createFailsLeavingTarget();
};

namespace {
QStringList names(ProjectFile &file)
{
    QStringList out;
    file.readTree([&](NodeRow &row) { out << row.name; });
    return out;
}
} // namespace

void TestProjectCopy::copyWhileOpen()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("工程.GZL"));
    const QString target = dir.filePath(QStringLiteral("副本.GZL"));
    test::makeProjectFile(source, test::standardInfo(), QStringLiteral("Lib.GMB"));
    QFile stale(target);
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("not a project");
    stale.close();

    ProjectFile open;
    open.open(source);
    open.insertNode(1, 0, {QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("-1"), {}, {}, QStringLiteral("工程"), {}});
    open.insertFolder(2, 1, QStringLiteral("1"), QStringLiteral("施工资料"));
    const QString doc = dir.filePath(QStringLiteral("doc.bin"));
    QFile d(doc);
    QVERIFY(d.open(QIODevice::WriteOnly));
    const QByteArray bytes(200000, 'x');
    d.write(bytes);
    d.close();
    open.insertDocument(3, 2, {QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("2"), {}, {}, QStringLiteral("记录"), {}}, doc);

    projectcopy::backup(open.connection(), target, Passwords::password(PasswordKind::Project));

    // The open project carries on, and the copy is a complete project of its own.
    open.rename(2, QStringLiteral("改名"));
    QCOMPARE(names(open), (QStringList {"工程", "改名", "记录"}));
    ProjectFile copy;
    copy.open(target);
    QCOMPARE(names(copy), (QStringList {"工程", "施工资料", "记录"}));
    QCOMPARE(copy.documentBytes(3), bytes);
    QCOMPARE(copy.templateName(), QStringLiteral("Lib.GMB"));
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral(".cf-*")}, QDir::Files | QDir::Hidden), QStringList());
}

void TestProjectCopy::failedCopyLeavesTarget()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("工程.GZL"));
    test::makeProjectFile(source, test::standardInfo());
    ProjectFile open;
    open.open(source);

    const QString missingFolder = dir.filePath(QStringLiteral("没有这个文件夹/副本.GZL"));
    QVERIFY_THROWS_EXCEPTION(Error, projectcopy::backup(open.connection(), missingFolder,
                                                         Passwords::password(PasswordKind::Project)));
    QVERIFY(!QFile::exists(missingFolder));

    Connection closed;
    QVERIFY_THROWS_EXCEPTION(Error, projectcopy::backup(closed, dir.filePath(QStringLiteral("x.GZL")),
                                                         Passwords::password(PasswordKind::Project)));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("x.GZL"))));
}

void TestProjectCopy::copyOntoItself()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("工程.GZL"));
    test::makeProjectFile(source, test::standardInfo());
    ProjectFile open;
    open.open(source);
    open.insertFolder(1, 0, QStringLiteral("0"), QStringLiteral("根"));
    // Refused as such, and the file is left as it is.
    QString refusal;
    try {
        projectcopy::backup(open.connection(), source, Passwords::password(PasswordKind::Project));
    } catch (const Error &e) {
        refusal = e.message();
    }
    QVERIFY2(refusal.contains(QStringLiteral("工程文件本身")), qPrintable(refusal));
    // The open connection still writes to the file on disk.
    open.insertFolder(2, 1, QStringLiteral("1"), QStringLiteral("子"));
    ProjectFile again;
    again.open(source);
    QCOMPARE(names(again), (QStringList {"根", "子"}));
}

// New project: the target is the finished project or what it was before.
void TestProjectCopy::createdWhole()
CF_TRY {
    QTemporaryDir dir;
    const QString seed = dir.filePath(QStringLiteral("StandardFile.GDB"));
    test::makeProjectFile(seed, test::standardInfo(), QString());
    const QString target = dir.filePath(QStringLiteral("新工程.GZL"));
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("an older file");
    old.close();

    projectcopy::createProject(seed, target, QStringLiteral("建筑工程.GMB"));

    ProjectFile made;
    made.open(target);
    QCOMPARE(made.templateName(), QStringLiteral("建筑工程.GMB"));
    QCOMPARE(names(made), QStringList {QStringLiteral("新工程")});
    QCOMPARE(made.maxId(), qint64(1));
    QCOMPARE(made.infoValue(ProjectFile::ProjectNameField), QStringLiteral("新工程"));
    made.close();
    // The seed stays blank, and no side file is left.
    ProjectFile blank;
    blank.open(seed);
    QCOMPARE(blank.rowCount(), qint64(0));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList {QStringLiteral("StandardFile.GDB"), QStringLiteral("新工程.GZL")}));
}
CF_TEST_GUARD

void TestProjectCopy::createFailsLeavingTarget_data()
{
    QTest::addColumn<QByteArray>("seedBytes"); // empty: no seed file
    QTest::newRow("no seed") << QByteArray();
    QTest::newRow("seed is no project file") << QByteArray("plain text, not a database");
}

void TestProjectCopy::createFailsLeavingTarget()
CF_TRY {
    QFETCH(QByteArray, seedBytes);
    QTemporaryDir dir;
    const QString seed = dir.filePath(QStringLiteral("StandardFile.GDB"));
    if (!seedBytes.isEmpty()) {
        QFile s(seed);
        QVERIFY(s.open(QIODevice::WriteOnly));
        s.write(seedBytes);
    }
    const QString target = dir.filePath(QStringLiteral("旧工程.GZL"));
    test::makeProjectFile(target, test::standardInfo(), QStringLiteral("Old.GMB"));
    QFile f(target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();

    QVERIFY_THROWS_EXCEPTION(Error, projectcopy::createProject(seed, target, QStringLiteral("A.GMB")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    QStringList expected {QStringLiteral("旧工程.GZL")};
    if (!seedBytes.isEmpty())
        expected.prepend(QStringLiteral("StandardFile.GDB"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
}
CF_TEST_GUARD

QTEST_GUILESS_MAIN(TestProjectCopy)
#include "tst_projectcopy.moc"
