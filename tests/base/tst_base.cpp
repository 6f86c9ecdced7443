#include "base/Error.h"
#include "base/FileSystem.h"
#include "base/Gbk.h"
#include "base/IniFile.h"
#include "base/OpenWindows.h"
#include "base/VisibleText.h"
#include "base/WorkDir.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

using namespace cf;

class TestBase : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString writeIni(const QByteArray &gbkBytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("t.ini"));
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(gbkBytes);
        return path;
    }

private slots:
    // The errno values a user meets are said in Chinese; a rare one keeps its number.
    void systemErrorTexts_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("text");
        QTest::addRow("ENOSPC") << ENOSPC << QStringLiteral("磁盘空间不足");
        QTest::addRow("ENOENT") << ENOENT << QStringLiteral("文件不存在");
        QTest::addRow("EACCES") << EACCES << QStringLiteral("没有权限");
        QTest::addRow("EPERM") << EPERM << QStringLiteral("没有权限");
        QTest::addRow("EROFS") << EROFS << QStringLiteral("只读文件系统");
        QTest::addRow("EIO") << EIO << QStringLiteral("读写错误");
        QTest::addRow("EDQUOT") << EDQUOT << QStringLiteral("超出磁盘配额");
        QTest::addRow("EMFILE") << EMFILE << QStringLiteral("打开的文件太多");
        QTest::addRow("ENFILE") << ENFILE << QStringLiteral("打开的文件太多");
        QTest::addRow("ENOTDIR") << ENOTDIR << QStringLiteral("不是文件夹");
        QTest::addRow("EISDIR") << EISDIR << QStringLiteral("是一个文件夹");
        QTest::addRow("EEXIST") << EEXIST << QStringLiteral("文件已存在");
        QTest::addRow("EFBIG") << EFBIG << QStringLiteral("文件太大");
        QTest::addRow("ENOTEMPTY") << ENOTEMPTY << QStringLiteral("文件夹不是空的");
        QTest::addRow("EBUSY") << EBUSY << QStringLiteral("文件正被使用");
        QTest::addRow("ENAMETOOLONG") << ENAMETOOLONG << QStringLiteral("文件名太长");
        QTest::addRow("ELOOP") << ELOOP << QStringLiteral("符号链接层数太多");
        QTest::addRow("EXDEV") << EXDEV << QStringLiteral("不能跨磁盘移动");
        QTest::addRow("ENOMEM") << ENOMEM << QStringLiteral("内存不足");
        QTest::addRow("EPIPE") << EPIPE << QStringLiteral("读取的一方已关闭");
        QTest::addRow("ETXTBSY") << ETXTBSY << QStringLiteral("文件正被使用");
        QTest::addRow("rare") << EL2HLT << QStringLiteral("系统错误 %1（%2）").arg(EL2HLT).arg(QString::fromLocal8Bit(std::strerror(EL2HLT)));
    }
    void systemErrorTexts()
    {
        QFETCH(int, error);
        QFETCH(QString, text);
        QCOMPARE(fs::systemErrorText(error), text);
    }

    void gbkCuts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<QString>("left5");
        QTest::addColumn<QString>("chop4");
        QTest::newRow("ascii") << QStringLiteral("Site1.GZL") << 9 << QStringLiteral("Site1") << QStringLiteral("Site1");
        QTest::newRow("chinese") << QStringLiteral("工程一.GZL") << 10 << QStringLiteral("工程") << QStringLiteral("工程一");
        // A cut through a two-byte character drops the whole character.
        QTest::newRow("split") << QStringLiteral("工程.GZ") << 7 << QStringLiteral("工程.") << QStringLiteral("工");
        QTest::newRow("short") << QStringLiteral("ab") << 2 << QStringLiteral("ab") << QString();
        // Four-byte characters, in the basic plane and beyond it (a surrogate pair).
        QTest::newRow("four-byte") << QStringLiteral("a\u00a0b") << 6 << QStringLiteral("a\u00a0") << QStringLiteral("a");
        QTest::newRow("pair") << QStringLiteral("\U00020000\u5de5") << 6 << QStringLiteral("\U00020000") << QString();
    }
    void gbkCuts()
    {
        QFETCH(QString, text);
        QFETCH(int, bytes);
        QFETCH(QString, left5);
        QFETCH(QString, chop4);
        QCOMPARE(gbk::byteLength(text), bytes);
        QCOMPARE(gbk::leftBytes(text, 5), left5);
        QCOMPARE(gbk::chopBytes(text, 4), chop4);
        QCOMPARE(gbk::decode(gbk::encode(text)), text);
    }

    void gbkIsGbk()
    {
        QCOMPARE(gbk::encode(QStringLiteral("工")), QByteArray("\xb9\xa4"));
    }

    // Lists a user saved elsewhere: UTF-8 when the bytes are valid UTF-8, else GBK.
    void textOfEitherEncoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QString names = QStringLiteral("一层\r\n二层 A 区\r\n");
        QTest::newRow("utf-8") << names.toUtf8();
        QTest::newRow("utf-8 with bom") << (QByteArray("\xEF\xBB\xBF") + names.toUtf8());
        QTest::newRow("gbk") << gbk::encode(names);
    }
    void textOfEitherEncoding()
    {
        QFETCH(QByteArray, bytes);
        QCOMPARE(gbk::decodeText(bytes), QStringLiteral("一层\r\n二层 A 区\r\n"));
        QCOMPARE(gbk::decodeText("plain"), QStringLiteral("plain"));
    }

    void iniValues_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("expected");
        QTest::newRow("trimmed") << QByteArray("Key =  value \t") << QStringLiteral("value");
        QTest::newRow("double quotes") << QByteArray("Key=\" a b \"") << QStringLiteral(" a b ");
        QTest::newRow("single quotes") << QByteArray("Key='x'") << QStringLiteral("x");
        QTest::newRow("unmatched quotes stay") << QByteArray("Key=\"x'") << QStringLiteral("\"x'");
        QTest::newRow("one pair only") << QByteArray("Key=\"\"x\"\"") << QStringLiteral("\"x\"");
        QTest::newRow("gbk") << (QByteArray("Key=") + gbk::encode(QStringLiteral("我的工程"))) << QStringLiteral("我的工程");
        QTest::newRow("empty") << QByteArray("Key=") << QString();
        QTest::newRow("equals inside") << QByteArray("Key=a=b") << QStringLiteral("a=b");
    }
    void iniValues()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, expected);
        const IniFile ini(writeIni("[System]\r\n" + line + "\r\n"));
        QCOMPARE(ini.value(QStringLiteral("system"), QStringLiteral("KEY"), QStringLiteral("fallback")), expected);
    }

    void iniLongValueIsCut()
    {
        const QByteArray longValue = QByteArray(2046, 'a') + gbk::encode(QStringLiteral("工程"));
        const IniFile ini(writeIni("[S]\nK=" + longValue + "\n"));
        const QString v = ini.value(QStringLiteral("S"), QStringLiteral("K"));
        // 2046 + the first Chinese character would be 2048 bytes: it is dropped whole.
        QCOMPARE(gbk::byteLength(v), 2046);
    }

    void iniNumbersAndDefaults()
    {
        const IniFile ini(writeIni("[System]\nAutoDate=1\nRefreshInfo=x\n"));
        QCOMPARE(ini.intValue(QStringLiteral("System"), QStringLiteral("AutoDate"), 0), 1);
        QCOMPARE(ini.intValue(QStringLiteral("System"), QStringLiteral("RefreshInfo"), 0), 0);
        QCOMPARE(ini.intValue(QStringLiteral("System"), QStringLiteral("Missing"), 7), 7);
        QCOMPARE(ini.intValue(QStringLiteral("Other"), QStringLiteral("AutoDate"), 5), 5);
    }

    void iniWriteReadBack()
    {
        const QString path = m_dir.filePath(QStringLiteral("w.ini"));
        IniFile ini(path);
        ini.setValue(QStringLiteral("System"), QStringLiteral("FilePath"), QStringLiteral("/home/用户/我的工程"));
        ini.setValue(QStringLiteral("System"), QStringLiteral("AutoDate"), QStringLiteral("1"));
        ini.setValue(QStringLiteral("system"), QStringLiteral("autodate"), QStringLiteral("0"));
        ini.save();
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray raw = f.readAll();
        QVERIFY(raw.contains(gbk::encode(QStringLiteral("我的工程"))));
        const IniFile back(path);
        QCOMPARE(back.value(QStringLiteral("System"), QStringLiteral("FilePath")), QStringLiteral("/home/用户/我的工程"));
        QCOMPARE(back.intValue(QStringLiteral("System"), QStringLiteral("AutoDate"), 9), 0);
        QCOMPARE(back.keys(QStringLiteral("System")).size(), 2);
    }

    // Saving writes the keys set and nothing else: every other line, its
    // spacing, quotes, comments, blank lines, line ends and long values stay.
    void iniSaveKeepsTheRest_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after"); // with System/AutoDate=1 and System/FilePath=D:\新 set
        const QByteArray path = gbk::encode(QStringLiteral("D:\\新"));
        const QByteArray longValue(3000, 'v');
        const QByteArray comment = gbk::encode(QStringLiteral("; 设置（注释）"));
        QTest::newRow("values in place")
            << QByteArray(comment + "\r\n\r\n[System]\r\nAutoDate = 0\r\nFilePath=\"C:\\old\"\r\n\r\n[Database]\r\nProjectKey=\"ab c\"\r\n")
            << QByteArray(comment + "\r\n\r\n[System]\r\nAutoDate = 1\r\nFilePath=\"" + path + "\"\r\n\r\n[Database]\r\nProjectKey=\"ab c\"\r\n");
        QTest::newRow("missing keys after the section's last key")
            << QByteArray("[system]\nRefreshInfo=1\n; end of System\n\n[Other]\nK=" + longValue + "\n")
            << QByteArray("[system]\nRefreshInfo=1\nAutoDate=1\nFilePath=" + path + "\n; end of System\n\n[Other]\nK=" + longValue + "\n");
        QTest::newRow("commented key and a second block")
            << QByteArray("[System]\r\n;AutoDate=0\r\n[Database]\r\nX=1\r\n[System]\r\nAutoDate=0\r\nAutoDate=5")
            << QByteArray("[System]\r\nFilePath=" + path + "\r\n;AutoDate=0\r\n[Database]\r\nX=1\r\n[System]\r\nAutoDate=1\r\nAutoDate=5");
        QTest::newRow("no section yet, no last line end")
            << QByteArray("[Database]\nX=1")
            << QByteArray("[Database]\nX=1\n\n[System]\nAutoDate=1\nFilePath=" + path + "\n");
        QTest::newRow("no file") << QByteArray() << QByteArray("[System]\r\nAutoDate=1\r\nFilePath=" + path + "\r\n");
    }
    void iniSaveKeepsTheRest()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        const QString path = m_dir.filePath(QStringLiteral("keep.ini"));
        QFile::remove(path);
        if (!before.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(before);
        }
        IniFile ini(path);
        ini.setValue(QStringLiteral("System"), QStringLiteral("AutoDate"), QStringLiteral("1"));
        ini.setValue(QStringLiteral("System"), QStringLiteral("FilePath"), QStringLiteral("D:\\新"));
        ini.save();
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), after);
    }

    // A value with a line break (or another control character) would become
    // lines of its own, other keys and sections, at the next reading: it is
    // refused, and the file stays as it was.
    void iniValueOnOneLine_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("line feed") << QStringLiteral("/tmp/y\nAutoDate=1\n[Database]\nProtectPassword=injected");
        QTest::newRow("carriage return") << QStringLiteral("/tmp/y\r[Database]");
        QTest::newRow("CR LF") << QStringLiteral("/tmp/y\r\nAutoDate=1");
        QTest::newRow("next line") << QStringLiteral("/tmp/y\u0085AutoDate=1");
        QTest::newRow("nul") << QStringLiteral("/tmp/y") + QChar(0) + QStringLiteral("z");
        QTest::newRow("escape") << QStringLiteral("/tmp/y\x1b[2J");
    }
    void iniValueOnOneLine()
    {
        QFETCH(QString, value);
        const QString path = m_dir.filePath(QStringLiteral("oneline.ini"));
        const QByteArray before("[System]\r\nAutoDate=0\r\n");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(before);
        }
        IniFile ini(path);
        QString error;
        try {
            ini.setValue(QStringLiteral("System"), QStringLiteral("FilePath"), value);
            ini.save();
        } catch (const Error &e) {
            error = e.message();
        }
        QVERIFY2(error.contains(QStringLiteral("换行")), qPrintable(error));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        QVERIFY(!ini.contains(QStringLiteral("System"), QStringLiteral("FilePath")));
    }

    // A file a window holds (the project it has open) is not replaced by any
    // writer; once the window lets it go, it is.
    void heldFileIsNotReplaced()
    {
        const QString path = m_dir.filePath(QStringLiteral("打开的.GZL"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("project");
        }
        auto read = [&] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        {
            const instance::ProjectHold window(path);
            QString error;
            try {
                fs::writeFile(path, "a table list");
            } catch (const Error &e) {
                error = e.message();
            }
            QVERIFY2(error.contains(QStringLiteral("窗口中打开")), qPrintable(error));
            QCOMPARE(read(), QByteArray("project"));
        }
        fs::writeFile(path, "a table list");
        QCOMPARE(read(), QByteArray("a table list"));
    }

    // What a terminal shows of a name, and what a file name on disk keeps of it.
    void visibleAndDiskNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("visible");
        QTest::addColumn<QString>("onDisk");
        QTest::newRow("plain") << QStringLiteral("一层 C30") << QStringLiteral("一层 C30") << QStringLiteral("一层 C30");
        QTest::newRow("terminal title") << QStringLiteral("a\x1b]0;x\x07" "b") << QStringLiteral("a\\x1b]0;x\\x07b")
                                        << QStringLiteral("a\x1b]0;x\x07" "b");
        QTest::newRow("delete and C1") << QStringLiteral("a\x7f\u009bb") << QStringLiteral("a\\x7f\\x9bb")
                                       << QStringLiteral("a\x7f\u009bb");
        QTest::newRow("right-to-left override") << QStringLiteral("记录\u202efdp.exe")
                                                << QStringLiteral("记录\\u202efdp.exe") << QStringLiteral("记录fdp.exe");
        QTest::newRow("isolates and marks") << QStringLiteral("\u2066a\u2069\u200f\u061c")
                                            << QStringLiteral("\\u2066a\\u2069\\u200f\\u061c") << QStringLiteral("a");
        QTest::newRow("outside the basic plane") << QStringLiteral("𠀀\u202a") << QStringLiteral("𠀀\\u202a")
                                                 << QStringLiteral("𠀀");
    }
    void visibleAndDiskNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, visible);
        QFETCH(QString, onDisk);
        QCOMPARE(text::visible(name), visible);
        QCOMPARE(text::withoutBidi(name), onDisk);
    }

    void workDirIsPrivate()
    {
        const QString temp = m_dir.filePath(QStringLiteral("tmp"));
        QDir().mkpath(temp);
        qputenv("TMPDIR", QFile::encodeName(temp));
        const QString wd = WorkDir::create();
        struct stat st {};
        QCOMPARE(::lstat(QFile::encodeName(wd).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);
        QCOMPARE(st.st_uid, ::geteuid());
        QVERIFY(WorkDir::file(QStringLiteral("TempGc.tmp")).startsWith(wd));
        // Reused when it is ours.
        QCOMPARE(WorkDir::create(), wd);
        // Removed from outside: made again, private, before anything goes in.
        QVERIFY(QDir(wd).removeRecursively());
        QVERIFY(WorkDir::file(QStringLiteral("TempGc.tmp")).startsWith(wd));
        QCOMPARE(::lstat(QFile::encodeName(wd).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);
        WorkDir::remove();
        QVERIFY(!QFileInfo::exists(wd));

        // A link or an open folder at the usual name is never used.
        const QString usual = QDir(temp).filePath(QStringLiteral("CFTemp-%1-%2").arg(::geteuid()).arg(::getpid()));
        const QString elsewhere = m_dir.filePath(QStringLiteral("elsewhere"));
        QDir().mkpath(elsewhere);
        QVERIFY(QFile::link(elsewhere, usual));
        const QString second = WorkDir::create();
        QVERIFY(!second.startsWith(usual + QLatin1Char('/')));
        QVERIFY(!QFileInfo(second).isSymLink());
        WorkDir::remove();
        QFile::remove(usual);
        QDir().mkdir(usual);
        ::chmod(QFile::encodeName(usual).constData(), 0777);
        const QString third = WorkDir::create();
        QVERIFY(!third.startsWith(usual + QLatin1Char('/')));
        WorkDir::remove();
        qunsetenv("TMPDIR");
    }
};

QTEST_GUILESS_MAIN(TestBase)
#include "tst_base.moc"
