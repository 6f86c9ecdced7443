// The files the windows write for the user (另存为 of a project, a table list
// 导出, a captured picture 另存为, the settings), each onto what may stand at
// the chosen name: a folder, a pipe, a device node, a link, a file of its own mode,
// and onto a disk that fills up (RLIMIT_FSIZE in a child process).
#include "Fixtures.h"
#include "TestGuard.h"

#include "base/Error.h"
#include "base/IniFile.h"
#include "capture/Capture.h"
#include "data/ProjectCopy.h"
#include "data/ProjectFile.h"
#include "project/TableList.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace cf;

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// What lstat says the entry is: "file", "folder", "link", "fifo", "device" or "none".
QString kindOf(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("none");
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("link");
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("folder");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("fifo");
    if (S_ISCHR(st.st_mode))
        return QStringLiteral("device");
    return QStringLiteral("file");
}

} // namespace

class TestUserFiles : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_project, m_settings;
    QImage m_picture;
    QStringList m_lines;

    // Each writer's output is larger than the size limit of the full-disk case.
    void write(const QString &writer, const QString &path)
    {
        if (writer == QLatin1String("saveas")) {
            ProjectFile open;
            open.open(m_project);
            projectcopy::backup(open.connection(), path, Passwords::password(PasswordKind::Project));
        } else if (writer == QLatin1String("gmc")) {
            tablelist::write(path, m_lines);
        } else if (writer == QLatin1String("picture")) {
            capture::saveImage(m_picture, path);
        } else {
            IniFile ini(m_settings);
            ini.setValue(QStringLiteral("System"), QStringLiteral("AutoDate"), QStringLiteral("0"));
            ini.save(path);
        }
    }

    // The check each writer's complete file passes.
    bool looksWritten(const QString &writer, const QString &path)
    {
        const QByteArray bytes = readAll(path);
        if (writer == QLatin1String("saveas")) {
            ProjectFile copy;
            copy.open(path, ProjectFile::Access::Read);
            return copy.documentBytes(2).size() == 40000;
        }
        if (writer == QLatin1String("gmc"))
            return tablelist::read(path) == m_lines;
        if (writer == QLatin1String("picture"))
            return QImage::fromData(bytes, "PNG").size() == m_picture.size();
        return bytes.contains("AutoDate=0") && bytes.size() > 8000;
    }

    static QString suffixOf(const QString &writer)
    {
        if (writer == QLatin1String("saveas"))
            return QStringLiteral("GZL");
        if (writer == QLatin1String("gmc"))
            return QStringLiteral("GMC");
        if (writer == QLatin1String("picture"))
            return QStringLiteral("png");
        return QStringLiteral("ini");
    }

    QStringList leftovers(const QString &folder)
    {
        return QDir(folder).entryList({QStringLiteral(".cf-*"), QStringLiteral("*.part*"), QStringLiteral("*-journal")},
                                      QDir::AllEntries | QDir::Hidden | QDir::System);
    }

private slots:
    void initTestCase()
    CF_TRY {
        QVERIFY(m_dir.isValid());
        ::umask(027);
        m_project = m_dir.filePath(QStringLiteral("工程.GZL"));
        test::makeProjectFile(m_project, test::standardInfo(), QStringLiteral("Lib.GMB"));
        const QString doc = m_dir.filePath(QStringLiteral("doc.bin"));
        writeBytes(doc, QByteArray(40000, 'd'));
        {
            ProjectFile pf;
            pf.open(m_project);
            pf.insertNode(1, 0, {QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("-1"), {}, {}, QStringLiteral("工程"), {}});
            pf.insertDocument(2, 1, {QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("2"), {}, {}, QStringLiteral("记录"), {}}, doc);
        }
        ::chmod(QFile::encodeName(m_project).constData(), 0600);
        m_settings = m_dir.filePath(QStringLiteral("InfoConfig.ini"));
        writeBytes(m_settings, "; " + QByteArray(8000, 'c') + "\r\n[System]\r\nAutoDate=1\r\n");
        m_picture = QImage(200, 200, QImage::Format_RGB32);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                m_picture.setPixel(x, y, QRandomGenerator::global()->generate());
        for (int i = 1; i <= 2000; ++i)
            m_lines << QStringLiteral("第%1份").arg(i);
        m_lines << QString() << QStringLiteral("末行");
    }
    CF_TEST_GUARD

    // An entry that is not a regular file, a link of any kind among them, is
    // refused and stays as it was, and so does what a link points to. Nothing
    // is left beside the target.
    void ontoWhatStandsThere_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("standing"); // what is at the chosen name
        for (const char *w : {"saveas", "gmc", "picture", "settings"})
            for (const char *k : {"folder", "fifo", "device", "link to a pipe", "dangling link", "link to a file"})
                QTest::addRow("%s onto %s", w, k) << QString::fromLatin1(w) << QString::fromLatin1(k);
    }
    void ontoWhatStandsThere()
    CF_TRY {
        QFETCH(QString, writer);
        QFETCH(QString, standing);
        const QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("目标.") + suffixOf(writer));
        const QString pointed = dir.filePath(QStringLiteral("真的.") + suffixOf(writer));
        int reader = -1; // keeps a pipe open for reading, so that a write into it never blocks
        QString expectedKind = standing;
        if (standing == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(target + QStringLiteral("/内容")));
        } else if (standing == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0644), 0);
            reader = ::open(QFile::encodeName(target).constData(), O_RDONLY | O_NONBLOCK);
        } else if (standing == QLatin1String("device")) {
            if (::mknod(QFile::encodeName(target).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
                QSKIP("making a device node needs root");
        } else if (standing == QLatin1String("link to a pipe")) {
            // Never a link to a real device such as /dev/null: a writer that
            // replaced what a link points to would replace that device.
            QCOMPARE(::mkfifo(QFile::encodeName(pointed).constData(), 0644), 0);
            reader = ::open(QFile::encodeName(pointed).constData(), O_RDONLY | O_NONBLOCK);
            QVERIFY(QFile::link(pointed, target));
            expectedKind = QStringLiteral("link");
        } else if (standing == QLatin1String("dangling link")) {
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("没有.txt")), target));
            expectedKind = QStringLiteral("link");
        } else {
            writeBytes(pointed, "old");
            ::chmod(QFile::encodeName(pointed).constData(), 0604);
            QVERIFY(QFile::link(pointed, target));
            expectedKind = QStringLiteral("link");
        }

        QString error;
        try {
            write(writer, target);
        } catch (const Error &e) {
            error = e.message();
        }
        if (reader >= 0)
            ::close(reader);
        QCOMPARE(kindOf(target), expectedKind);
        QVERIFY2(error.contains(expectedKind == QLatin1String("link") ? QStringLiteral("符号链接")
                                                                       : QStringLiteral("不是普通文件")),
                 qPrintable(error));
        if (standing == QLatin1String("folder"))
            QVERIFY(QFileInfo::exists(target + QStringLiteral("/内容")));
        if (standing == QLatin1String("dangling link"))
            QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("没有.txt"))));
        if (standing == QLatin1String("link to a pipe"))
            QCOMPARE(kindOf(pointed), QStringLiteral("fifo"));
        if (standing == QLatin1String("link to a file")) {
            QCOMPARE(readAll(pointed), QByteArray("old"));
            QCOMPARE(modeOf(pointed), mode_t(0604));
        }
        QCOMPARE(leftovers(dir.path()), QStringList());
    }
    CF_TEST_GUARD

    // A new file gets what the umask (027 here) leaves; a replaced one keeps its mode.
    void modes_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<bool>("replacing");
        for (const char *w : {"saveas", "gmc", "picture", "settings"}) {
            QTest::addRow("%s new", w) << QString::fromLatin1(w) << false;
            QTest::addRow("%s replacing", w) << QString::fromLatin1(w) << true;
        }
    }
    void modes()
    CF_TRY {
        QFETCH(QString, writer);
        QFETCH(bool, replacing);
        const QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("目标.") + suffixOf(writer));
        if (replacing) {
            writeBytes(target, "old");
            ::chmod(QFile::encodeName(target).constData(), 0604);
        }
        write(writer, target);
        QVERIFY(looksWritten(writer, target));
        QCOMPARE(modeOf(target), mode_t(replacing ? 0604 : 0640));
        QCOMPARE(leftovers(dir.path()), QStringList());
    }
    CF_TEST_GUARD

    // A disk that fills up: the write fails with the reason, the old file stays
    // and no temporary file is left. The child ignores SIGXFSZ as the program does.
    void fullDisk_data()
    {
        QTest::addColumn<QString>("writer");
        for (const char *w : {"saveas", "gmc", "picture", "settings"})
            QTest::newRow(w) << QString::fromLatin1(w);
    }
    void fullDisk()
    CF_TRY {
        QFETCH(QString, writer);
        const QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("目标.") + suffixOf(writer));
        writeBytes(target, "the old file");
        int pipe[2];
        QCOMPARE(::pipe(pipe), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipe[0]);
            std::signal(SIGXFSZ, SIG_IGN);
            const struct rlimit limit {4096, 4096};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            QByteArray said = "no error";
            try {
                write(writer, target);
            } catch (const Error &e) {
                said = e.message().toUtf8();
            } catch (const std::exception &e) {
                said = e.what();
            }
            (void)!::write(pipe[1], said.constData(), size_t(said.size()));
            ::_exit(0);
        }
        ::close(pipe[1]);
        QByteArray said;
        char buffer[4096];
        for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
            said.append(buffer, n);
        ::close(pipe[0]);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY2(WIFEXITED(status), "the writer was killed");
        const QString message = QString::fromUtf8(said);
        QVERIFY2(message.contains(QStringLiteral("磁盘已满")), qPrintable(message));
        QCOMPARE(readAll(target), QByteArray("the old file"));
        QCOMPARE(leftovers(dir.path()), QStringList());
    }
    CF_TEST_GUARD
};

QTEST_GUILESS_MAIN(TestUserFiles)
#include "tst_userfiles.moc"
