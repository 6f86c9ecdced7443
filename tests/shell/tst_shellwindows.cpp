// The small windows of the shell: settings dialog, resource menus, update
// notes printing layout and the splash's minimum time.
#include "RecordingPrompter.h"

#include "base/AppFolder.h"
#include "base/Gbk.h"
#include "base/IniFile.h"
#include "base/Settings.h"
#include "records/ArchiveVolumes.h"
#include "project/Resources.h"
#include "shell/MainWindow.h"
#include "shell/OpenExternal.h"
#include "shell/About.h"
#include "shell/Option.h"
#include "shell/Splash.h"
#include "shell/UpdateLog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRegularExpression>
#include <QLabel>
#include <QPlainTextEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

using namespace cf;

// Stands in for the desktop's file opener.
// Takes the place of the desktop's opener and notes what it was asked to open.
struct UrlRecorder
{
    UrlRecorder()
    {
        // The lambda keeps a pointer to this object, so a recorder must not be copied or moved
        // while it is installed. It returns true to report success, and the caller then has no
        // failure to show.
        shell::setUrlOpener([this](const QUrl &url) {
            opened << url;
            return true;
        });
    }
    // Taking the lambda out matters because the opener outlives the recorder and would otherwise
    // call into a dead object.
    ~UrlRecorder() { shell::setUrlOpener({}); }
    QList<QUrl> opened;
};

// Each test starts in an empty application folder and writes the files it needs before it builds a
// dialog or window, since these read them while being built. Tests that save then read the file
// back from disk, often byte by byte, to catch changes to lines they did not touch. A TestPrompter
// or UrlRecorder is created ahead of the action it watches. AppSettings::current() is shared by
// the whole program and init() does not reset it, so a test that depends on it sets it itself.
class TestShellWindows : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void autoDateDefaults();
    void filePathWritten_data();
    void filePathWritten();
    void settingsKeepTheRestOfTheFile();
    void archiveSettings_data();
    void archiveSettings();
    void resourceMenus();
    void notesLayout_data();
    void notesLayout();
    void splashMinimum_data();
    void splashMinimum();
    void aboutBox_data();
    void aboutBox();

private:
    void writeFile(const QString &relative, const QByteArray &bytes);
    // Valid only after init() has made the folder. The dialog finds the same file through
    // AppFolder.
    QString iniPath() const { return m_home->filePath(QStringLiteral("InfoConfig.ini")); }
    // Owns the application folder; replacing it in init() deletes the previous one with everything
    // in it.
    std::unique_ptr<QTemporaryDir> m_home;
};

// Runs before every row of a table as well as every plain test, so no row sees a file another row
// has saved.
void TestShellWindows::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    AppFolder::setPath(m_home->path());
    initResources();
}

// Makes missing parent folders, so the path may name a file in a subfolder. The bytes are on disk
// when it returns because the QFile closes on leaving. A failed check in here ends only this
// helper; the calling test goes on, though it is marked as failed.
void TestShellWindows::writeFile(const QString &relative, const QByteArray &bytes)
{
    const QString path = m_home->filePath(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

void TestShellWindows::autoDateDefaults()
{
    writeFile(QStringLiteral("InfoConfig.ini"), "[System]\r\nRefreshInfo=1\r\n");
    AppSettings running;
    running.load(iniPath());
    QVERIFY(running.RefreshInfo);
    // The same missing key has two readings: the running program takes it as off, while the dialog
    // below shows it ticked.
    QVERIFY(!running.AutoDate);
    // Without a FilePath line, projects go to 我的工程 inside the application folder.
    QCOMPARE(running.FilePath, m_home->filePath(QStringLiteral("我的工程")));

    // Puts the loaded values in force as a started program would have them, so the checks at the
    // end can tell what saving changes at once and what it leaves.
    AppSettings::current() = running;
    test::TestPrompter p;
    TFrmOption dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("系统设置"));
    QVERIFY(dialog.refreshInfoBox()->isChecked());
    QVERIFY(dialog.autoDateBox()->isChecked()); // a missing key ticks it here
    dialog.refreshInfoBox()->setChecked(false);
    dialog.saveOptions();

    // Read anew from disk after the save. AutoDate is now 1 although nobody touched the box: the
    // tick shown for the missing key is written out.
    const IniFile ini(iniPath());
    QCOMPARE(ini.value(QStringLiteral("System"), QStringLiteral("AutoDate")), QStringLiteral("1"));
    QCOMPARE(ini.value(QStringLiteral("System"), QStringLiteral("RefreshInfo")), QStringLiteral("0"));
    QVERIFY(!AppSettings::current().AutoDate);    // from the next start
    QVERIFY(!AppSettings::current().RefreshInfo); // at once
}

void TestShellWindows::filePathWritten_data()
{
    // Marks are used because the rows are built before init() makes the folder for each of them,
    // so the real paths are not known yet.
    QTest::addColumn<QString>("entered"); // "@" stands for the other existing folder, "@@" for one with line breaks
    QTest::addColumn<bool>("written");
    QTest::newRow("cleared") << "" << false;
    QTest::newRow("blanks") << "   " << false;
    QTest::newRow("no such folder") << "/没有/这个" << false;
    QTest::newRow("existing folder") << "@" << true;
    QTest::newRow("existing folder with line breaks") << "@@" << false;
}

void TestShellWindows::filePathWritten()
{
    QFETCH(QString, entered);
    QFETCH(bool, written);
    const QString first = m_home->filePath(QStringLiteral("工程一"));
    const QString other = m_home->filePath(QStringLiteral("工程二"));
    QVERIFY(QDir().mkpath(first));
    QVERIFY(QDir().mkpath(other));
    // Such a name is a folder like any other, but in the file it would be lines of their own.
    const QString broken = m_home->filePath(QStringLiteral("y\nAutoDate=0\r\n[Database]\nProtectPassword=injected"));
    QVERIFY(QDir().mkpath(broken));
    // This file has only FilePath. Any other key the dialog wrote would therefore show in the
    // comparison at the end.
    const QByteArray before = gbk::encode(QStringLiteral("[System]\r\nFilePath=")) + gbk::encode(first) + "\r\n";
    writeFile(QStringLiteral("InfoConfig.ini"), before);

    test::TestPrompter p;
    TFrmOption dialog;
    // The dialog must start from the stored path, or the refused rows could not show that it was
    // kept.
    QCOMPARE(dialog.filePathEdit()->text(), first);
    dialog.filePathEdit()->setText(entered == QLatin1String("@") ? other : entered == QLatin1String("@@") ? broken : entered);
    dialog.saveOptions();
    const IniFile ini(iniPath());
    // A refused entry leaves the old path in place; it does not clear it or fall back to the
    // default.
    QCOMPARE(ini.value(QStringLiteral("System"), QStringLiteral("FilePath")), written ? other : first);
    if (entered == QLatin1String("@@")) {
        // The refusal is told to the user in one message, and the text has to name the line break
        // as the reason.
        QCOMPARE(p.log.size(), 1);
        QVERIFY2(p.log[0].text.contains(QStringLiteral("换行")), qPrintable(p.log[0].text));
        QFile f(iniPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The whole save is dropped, not just the path: even AutoDate, which the dialog otherwise
        // adds when it is missing, is not in the file.
        QCOMPARE(f.readAll(), before);
    }
}

// 确定 writes the dialog's three keys; every other line of the file stays as it was.
void TestShellWindows::settingsKeepTheRestOfTheFile()
{
    const QString folder = m_home->filePath(QStringLiteral("工程"));
    QVERIFY(QDir().mkpath(folder));
    // Comments and blank lines before and inside the section are there to be lost by any save that
    // rebuilds the file from its keys alone.
    const QByteArray head = gbk::encode(QStringLiteral("; 澄枫资料软件的设置\r\n\r\n[System]\r\n"
                                                       "; 默认文件位置\r\n"));
    // Each line here is easy to damage: blanks around the equals sign, a semicolon inside quotes,
    // single quotes with a blank before the closing one, and a value of 3000 characters that a
    // fixed buffer would cut.
    const QByteArray tail = gbk::encode(QStringLiteral("\r\n[Database]\r\n"
                                                       "ProjectKey = \"a;b c\"\r\n"
                                                       "ProtectPassword='锁 '\r\n"
                                                       "Note="))
        + QByteArray(3000, 'n') + "\r\n";
    // FilePath is written with blanks and quotes, RefreshInfo without, and AutoDate is missing:
    // one key to change within its style, one to change plainly and one to add.
    writeFile(QStringLiteral("InfoConfig.ini"),
              head + "FilePath = \"" + gbk::encode(QStringLiteral("/旧")) + "\"\r\nRefreshInfo=0\r\n" + tail);

    TFrmOption dialog;
    dialog.refreshInfoBox()->setChecked(true);
    dialog.filePathEdit()->setText(folder);
    dialog.saveOptions();

    QFile f(iniPath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The new path stands inside the old blanks and quotes, RefreshInfo turns from 0 to 1 where it
    // was, and AutoDate=1 follows the last key of [System], before the blank line that leads to
    // [Database].
    QCOMPARE(f.readAll(), head + "FilePath = \"" + gbk::encode(folder) + "\"\r\nRefreshInfo=1\r\nAutoDate=1\r\n" + tail);
}

// 保管期限 and 密级 of the volumes' covers: shown from the file (or the
// defaults), written only when changed, and what the volumes then take.
void TestShellWindows::archiveSettings_data()
{
    QTest::addColumn<QByteArray>("file");    // the [Archive] lines there before
    QTest::addColumn<QString>("shown");      // retention|secrecy as the dialog opens
    QTest::addColumn<QString>("entered");    // retention|secrecy set before 确定
    QTest::addColumn<QByteArray>("written"); // the [Archive] lines after; empty: none
    // The defaults are 永久 and no secrecy. Leaving them alone must not create an [Archive] section.
    QTest::newRow("defaults kept") << QByteArray() << "永久|" << "永久|" << QByteArray();
    // With no section there yet, a blank line and the heading are added at the end of the file,
    // followed by both values.
    QTest::newRow("chosen") << QByteArray() << "永久|" << "长期|内部"
                            << QByteArray("\r\n[Archive]\r\nRetention=长期\r\nSecrecy=内部\r\n");
    // Values already in the file are shown as they stand and, left unchanged, are not rewritten.
    QTest::newRow("a region's own") << QByteArray("[Archive]\r\nRetention=30年\r\nSecrecy=秘密\r\n") << "30年|秘密"
                                    << "30年|秘密" << QByteArray("[Archive]\r\nRetention=30年\r\nSecrecy=秘密\r\n");
    // Blanks around an entry do not count. Retention becomes 永久 again, equal to what was shown, so
    // no line is added for it; Secrecy goes from 内部 to nothing and is written as an empty value.
    QTest::newRow("cleared") << QByteArray("[Archive]\r\nSecrecy=内部\r\n") << "永久|内部" << " 永久 | "
                             << QByteArray("[Archive]\r\nSecrecy=\r\n");
}

void TestShellWindows::archiveSettings()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, shown);
    QFETCH(QString, entered);
    QFETCH(QByteArray, written);
    // All three keys of [System] already hold what the dialog will save, and the folder exists, so
    // this part stays the same and any difference comes from [Archive].
    const QByteArray system = "[System]\r\nRefreshInfo=0\r\nAutoDate=1\r\nFilePath=" + gbk::encode(m_home->path()) + "\r\n";
    writeFile(QStringLiteral("InfoConfig.ini"), system + gbk::encode(QString::fromUtf8(file)));
    test::TestPrompter p;
    TFrmOption dialog;
    QCOMPARE(dialog.retentionBox()->currentText() + QLatin1Char('|') + dialog.secrecyBox()->currentText(), shown);
    // The part before the bar is the retention, the part after it the secrecy.
    dialog.retentionBox()->setCurrentText(entered.section(QLatin1Char('|'), 0, 0));
    dialog.secrecyBox()->setCurrentText(entered.section(QLatin1Char('|'), 1, 1));
    dialog.saveOptions();

    QFile f(iniPath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), system + gbk::encode(QString::fromUtf8(written)));
    // Asked right after the save, without a restart, so the volumes must take the new values at
    // once.
    const VolumeSettings volumes = VolumeSettings::fromSettings();
    // The expected text is the entry with the blanks at both ends of each half removed, so " 永久 |
    // " has to come out as 永久 and an empty secrecy.
    QCOMPARE(volumes.retention + QLatin1Char('|') + volumes.secrecy, entered.split(QLatin1Char('|')).replaceInStrings(QRegularExpression(QStringLiteral("^\\s+|\\s+$")), QString()).join(QLatin1Char('|')));
    // A second dialog has to show the same values the volumes take, including defaults that were
    // never written to the file.
    TFrmOption again;
    QCOMPARE(again.retentionBox()->currentText() + QLatin1Char('|') + again.secrecyBox()->currentText(),
             volumes.retention + QLatin1Char('|') + volumes.secrecy);
}

void TestShellWindows::resourceMenus()
{
    writeFile(QStringLiteral("法规资料/FileList.txt"), gbk::encode(QStringLiteral("条例.txt\r\n")));
    writeFile(QStringLiteral("法规资料/条例.txt"), "a");
    // Four kinds of line: a plain file, one in a subfolder written with a backslash, one that does
    // not exist, and one that exists but lies outside this folder.
    writeFile(QStringLiteral("管理规程/FileList.txt"),
              gbk::encode(QStringLiteral("条例.txt\r\n子目录\\细则.txt\r\n缺少.txt\r\n../法规资料/条例.txt\r\n")));
    writeFile(QStringLiteral("管理规程/条例.txt"), "b");
    writeFile(QStringLiteral("管理规程/子目录/细则.txt"), "c");

    UrlRecorder recorder;
    test::TestPrompter p;
    TFrmMain w;
    w.setRegisterFileType(false);
    // The menu is found by its object name, which is the same as the folder's name.
    QMenu *rules = w.findChild<QMenu *>(QStringLiteral("管理规程"));
    QVERIFY(rules);
    QStringList captions;
    for (QAction *a : rules->actions())
        captions << a->text();
    // Lines are listed as written and not checked while the menu is built; a missing file shows up
    // only when it is chosen.
    QCOMPARE(captions, (QStringList {"&1 条例.txt", "&2 子目录\\细则.txt", "&3 缺少.txt", "&4 ../法规资料/条例.txt"}));
    // No such folder was made, and the menu is still there, only empty.
    QVERIFY(w.findChild<QMenu *>(QStringLiteral("施工组织设计"))->actions().isEmpty());

    rules->actions()[0]->trigger();
    rules->actions()[1]->trigger();
    // The backslash has become a path separator, and 条例.txt comes from this menu's own folder
    // although the other one has a file of the same name.
    QCOMPARE(recorder.opened, (QList<QUrl> {QUrl::fromLocalFile(m_home->filePath(QStringLiteral("管理规程/条例.txt"))),
                                            QUrl::fromLocalFile(m_home->filePath(QStringLiteral("管理规程/子目录/细则.txt")))}));
    QVERIFY(p.log.isEmpty());

    rules->actions()[2]->trigger();
    // The file it points to does exist, so it is the place and not a missing file that makes the
    // command refuse.
    rules->actions()[3]->trigger(); // a line leading out of its folder opens nothing
    QCOMPARE(recorder.opened.size(), 2);
    QCOMPARE(p.log.size(), 2);
    QCOMPARE(p.log[0].caption, QStringLiteral("询问"));
    QCOMPARE(p.log[0].kind, QStringLiteral("error"));
    QCOMPARE(p.log[0].text, m_home->filePath(QStringLiteral("管理规程/缺少.txt")) + QStringLiteral("\n\r文件不存在？"));
}

void TestShellWindows::notesLayout_data()
{
    QTest::addColumn<int>("line"); // 1-based
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("y");
    QTest::newRow("first") << 1 << 0 << 60;
    QTest::newRow("48th ends the page") << 48 << 0 << 2880;
    QTest::newRow("49th starts the next") << 49 << 1 << 60;
    QTest::newRow("96th") << 96 << 1 << 2880;
    // Pages count from 0: (97 − 1) / 48 = 2, with nothing left over, so this is the first line of
    // the third page.
    QTest::newRow("97th") << 97 << 2 << 60;
}

void TestShellWindows::notesLayout()
{
    QFETCH(int, line);
    QFETCH(int, page);
    QFETCH(int, y);
    // A hundred lines reach just into the third page, enough for the last row of the table.
    const QList<PrintedLine> places = notesPrintLayout(100);
    QCOMPARE(places[line - 1].page, page);
    QCOMPARE(places[line - 1].y, y);
    // Exactly 48 lines fill one page and start no other.
    QCOMPARE(notesPrintLayout(48).last().page, 0);
}

namespace {
// Whether a widget has painted.
struct PaintSeen : QObject
{
    bool painted = false;
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Once set, the flag stays set, whatever events follow.
        painted = painted || event->type() == QEvent::Paint;
        // Returning false passes the event on; otherwise the splash would never paint itself.
        return false;
    }
};
} // namespace

// The splash stays its minimum time; work given to the wait (the project read
// behind it) runs once, with the picture already on screen.
void TestShellWindows::splashMinimum_data()
{
    QTest::addColumn<bool>("work");
    QTest::newRow("nothing meanwhile") << false;
    QTest::newRow("work meanwhile") << true;
}

void TestShellWindows::splashMinimum()
{
    QFETCH(bool, work);
    QElapsedTimer clock;
    // Started before the splash exists, so the measured time covers at least the whole time on
    // screen.
    clock.start();
    TFrmSplash splash;
    PaintSeen seen;
    splash.installEventFilter(&seen);
    QCOMPARE(splash.size(), QSize(480, 260));
    QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
    splash.show();
    int runs = 0;
    bool paintedFirst = false;
    if (work) {
        splash.waitMinimum([&] {
            ++runs;
            // Noted at the moment the work runs. Looking at the flag after the wait would prove
            // nothing, as the picture has been painted by then in any case.
            paintedFirst = seen.painted;
        });
        QCOMPARE(runs, 1);
        QVERIFY(paintedFirst);
    } else {
        splash.waitMinimum();
    }
    // The wait must end because the minimum time is over, not merely because the work is done.
    QVERIFY(splash.timerFired());
    QVERIFY(clock.elapsed() >= TFrmSplash::MinimumShowMs);
}


void TestShellWindows::aboutBox_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("page");
    // An ini file without a HomePage line leaves the built-in page in force.
    QTest::newRow("built-in page") << QByteArray("[System]\r\nAutoDate=1\r\n")
                                   << QStringLiteral("https://www.chengfeng-records.example/");
    QTest::newRow("page of the settings") << QByteArray("[System]\r\nHomePage=https://records.example.org/cf\r\n")
                                          << QStringLiteral("https://records.example.org/cf");
}

// 关于 says which program and which office this is, and where to read more.
void TestShellWindows::aboutBox()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, page);
    writeFile(QStringLiteral("InfoConfig.ini"), ini);
    // Loaded into the shared settings before the box and the main window are built, as neither is
    // handed the page directly.
    AppSettings::current().load(iniPath());
    QCOMPARE(AppSettings::current().HomePage, page);
    TAboutBox box(nullptr, QStringLiteral("LibreOffice 7.4"));
    const QString info = box.findChild<QPlainTextEdit *>()->toPlainText();
    QVERIFY2(info.contains(QStringLiteral("版  本：") + QStringLiteral(CF_VERSION)), qPrintable(info));
    QVERIFY2(info.contains(QStringLiteral("LibreOffice 7.4")), qPrintable(info));
    auto *link = box.findChild<QLabel *>(QStringLiteral("LblHomePage"));
    QVERIFY(link);
    QVERIFY2(link->text().contains(page), qPrintable(link->text()));
    // Only the property is checked: a label that opens its links itself goes to the desktop
    // directly, so a click here would start a real browser.
    QVERIFY(link->openExternalLinks());

    UrlRecorder urls;
    TFrmMain w;
    w.setRegisterFileType(false);
    w.action(QStringLiteral("dxBarHomePage"))->trigger();
    // The menu command goes through the replaceable opener, so it can be triggered for real; it
    // must ask for the same page as the box, and just once.
    QCOMPARE(urls.opened, QList<QUrl>{QUrl(page)});
}

QTEST_MAIN(TestShellWindows)
#include "tst_shellwindows.moc"
