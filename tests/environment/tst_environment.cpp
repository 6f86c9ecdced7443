// The working environment report: parsing of the system's texts, the sizes,
// the office rows, the window and chengfeng-cli env.
#include "CliRunner.h"
#include "TestGuard.h"

#include "base/AppFolder.h"
#include "base/Error.h"
#include "base/Prompter.h"
#include "environment/Environment.h"
#include "environment/TFrmEnvironment.h"

#include <QFile>
#include <QLabel>
#include <QStandardPaths>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace cf;

class TestEnvironment : public QObject
{
    Q_OBJECT
private slots:
    void osText_data();
    void osText();
    void cpu_data();
    void cpu();
    void memory();
    void pciName_data();
    void pciName();
    void officeRows_data();
    void officeRows();
    void window();
    void fontMapping();
    void cliEnv();
};

void TestEnvironment::osText_data()
{
    QTest::addColumn<QString>("release");
    QTest::addColumn<QString>("expected");
    QTest::newRow("pretty") << "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n"
                            << "Debian GNU/Linux 12 (bookworm) Build: 6.1.0-18-amd64";
    QTest::newRow("name only, unquoted") << "NAME=Arch\nID=arch\n" << "Arch Build: 6.1.0-18-amd64";
    QTest::newRow("single quotes, escapes") << "PRETTY_NAME='Some \\\"OS\\\"'\n" << "Some \\\"OS\\\" Build: 6.1.0-18-amd64";
    QTest::newRow("escaped quote") << "PRETTY_NAME=\"A \\\"B\\\" C\"\n" << "A \"B\" C Build: 6.1.0-18-amd64";
    QTest::newRow("missing file") << "" << "Linux Build: 6.1.0-18-amd64";
}

void TestEnvironment::osText()
{
    QFETCH(QString, release);
    QFETCH(QString, expected);
    QCOMPARE(Environment::osText(release, QStringLiteral("6.1.0-18-amd64")), expected);
}

void TestEnvironment::cpu_data()
{
    QTest::addColumn<QString>("cpuinfo");
    QTest::addColumn<double>("mhz");
    QTest::addColumn<QString>("expected");
    const QString x86 = QStringLiteral(
        "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz\n"
        "cpu MHz\t\t: 1799.998\n\nprocessor\t: 1\nmodel name\t: Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz\n"
        "cpu MHz\t\t: 2100.000\n");
    QTest::newRow("two x86, rated") << x86 << 3400.0 << "2Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz 3400MHz";
    QTest::newRow("cpuinfo MHz") << x86 << Environment::cpuinfoMHz(x86) << "2Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz 1799.998MHz";
    // An arm board names no model: only the blank, the frequency and MHz.
    QTest::newRow("no model") << "processor\t: 0\nBogoMIPS\t: 48.00\nprocessor\t: 1\n" << 1500.0 << " 1500MHz";
}

void TestEnvironment::cpu()
{
    QFETCH(QString, cpuinfo);
    QFETCH(double, mhz);
    QFETCH(QString, expected);
    QCOMPARE(Environment::cpuText(Environment::cpuModel(cpuinfo), Environment::cpuCount(cpuinfo), mhz), expected);
}

void TestEnvironment::memory()
{
    // 32 GiB of memory and 8 GiB of swap: beyond any 32-bit number.
    const QString meminfo = QStringLiteral("MemTotal:       33554432 kB\nMemFree:         1048576 kB\n"
                                           "MemAvailable:   25165824 kB\nBuffers:          100 kB\n"
                                           "SwapCached:            0 kB\nSwapTotal:       8388608 kB\n"
                                           "SwapFree:        4194304 kB\n");
    const qint64 space = (qint64(1) << 47) - 4096;
    const Environment::Memory m = Environment::memory(meminfo, space, qint64(3) << 30);
    QCOMPARE(m.totalPhys, qint64(32) << 30);
    QCOMPARE(m.availPhys, qint64(24) << 30);
    QCOMPARE(m.totalPageFile, qint64(8) << 30);
    QCOMPARE(m.availPageFile, qint64(4) << 30);
    QCOMPARE(m.totalVirtual, space);
    QCOMPARE(m.availVirtual, space - (qint64(3) << 30));
    QCOMPARE(m.memoryLoad, 25);
    const QList<Environment::Row> rows = Environment::systemRows(QString(), QString(), QString(), m);
    QCOMPARE(rows.size(), 10);
    QCOMPARE(rows[3].name, QStringLiteral("物理内存总量："));
    QCOMPARE(rows[3].value, QStringLiteral("34359738368 B"));
    QCOMPARE(rows[9].value, QStringLiteral("25 %"));

    // An old kernel without MemAvailable: free + buffers + cached.
    const Environment::Memory old = Environment::memory(
        QStringLiteral("MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 50 kB\nCached: 250 kB\n"), 0, 0);
    QCOMPARE(old.availPhys, qint64(400) * 1024);
    QCOMPARE(old.memoryLoad, 60);
}

void TestEnvironment::pciName_data()
{
    QTest::addColumn<QString>("vendor");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("expected");
    QTest::newRow("listed") << "0x8086" << "0x5917" << "Intel Corporation UHD Graphics 620";
    QTest::newRow("device unlisted") << "0x8086" << "0x9999" << "Intel Corporation 9999";
    QTest::newRow("subsystem line is no device") << "0x10de" << "0x1234" << "NVIDIA Corporation 1234";
    QTest::newRow("vendor unlisted") << "0x1af4" << "0x1050" << "PCI 1af4:1050";
}

void TestEnvironment::pciName()
{
    QFETCH(QString, vendor);
    QFETCH(QString, device);
    QFETCH(QString, expected);
    const QString ids = QStringLiteral("# comment\n10de  NVIDIA Corporation\n\t1c82  GP107 [GeForce GTX 1050 Ti]\n"
                                       "\t\t1234 5678  Subsystem\n8086  Intel Corporation\n\t5917  UHD Graphics 620\n"
                                       "C 00  Unclassified device\n");
    QCOMPARE(Environment::pciName(ids, vendor, device), expected);
}

void TestEnvironment::officeRows_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("running") << "7.4" << QStringList {"名称：LibreOffice", "版本：LibreOffice 7.4", "状态：正常"};
    QTest::newRow("none") << "" << QStringList {"名称：LibreOffice", "版本：未安装Office", "状态：不正常"};
}

void TestEnvironment::officeRows()
{
    QFETCH(QString, version);
    QFETCH(QStringList, expected);
    Environment::Office office;
    office.version = version;
    QStringList texts;
    for (const Environment::Row &row : Environment::officeRows(office))
        texts << row.name + row.value;
    QCOMPARE(texts, expected);
}

void TestEnvironment::window()
{
    Environment::Memory m;
    m.totalPhys = qint64(5) << 30;
    const QList<Environment::Row> rows = Environment::systemRows(QStringLiteral("Debian Build: 6.1"),
                                                                 QStringLiteral("4X 2000MHz"), QStringLiteral("GPU"), m);
    TFrmEnvironment w(rows, Environment::Office {});
    QCOMPARE(w.windowTitle(), QStringLiteral("平台工作环境"));
    QCOMPARE(w.size(), QSize(449, 393));
    QCOMPARE(w.PageControl->count(), 2);
    QCOMPARE(w.PageControl->tabText(0), QStringLiteral("系统信息"));
    QCOMPARE(w.PageControl->tabText(1), QStringLiteral("修复工作环境"));
    QCOMPARE(w.LblOS->text(), QStringLiteral("Debian Build: 6.1"));
    QCOMPARE(w.LblOS->pos(), QPoint(117, 40));
    QCOMPARE(w.LblMemoryLoad->pos(), QPoint(117, 265));
    QCOMPARE(w.LblTotalPhys->text(), QStringLiteral("5368709120 B"));
    QCOMPARE(w.LblVer->text(), QStringLiteral("版本：未安装Office"));
    QCOMPARE(w.LblState->text(), QStringLiteral("状态：不正常"));
    QCOMPARE(w.Label17->font().family(), QStringLiteral("宋体"));
    QCOMPARE(w.BtnInstallSign->toolTip(), QStringLiteral("软件将重新安装\"特殊字符\""));
    QVERIFY(w.BtnCancel->isDefault());
    QCOMPARE(w.BtnCancel->text(), QStringLiteral("关闭(&C)"));
}

void TestEnvironment::fontMapping()
CF_TRY {
    // The test's own configuration folder stands in for the user's.
    AppFolder::setPath(QStringLiteral(CF_APP_DIR));
    const QString target = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                           + QStringLiteral("/fontconfig/conf.d/60-chengfeng.conf");
    QVERIFY2(target.startsWith(QStringLiteral(CF_BINARY_DIR)), qPrintable(target));
    QFile::remove(target);
    const QString said = Environment::reinstallFontMapping();
    QVERIFY2(said.contains(target), qPrintable(said));
    QFile f(target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString conf = QString::fromUtf8(f.readAll());
    QVERIFY(conf.contains(QStringLiteral("<string>宋体</string>")));
    QVERIFY(conf.contains(QStringLiteral("Noto Serif CJK SC")));
    QVERIFY(!conf.contains(QStringLiteral("<include")));

    AppFolder::setPath(QStringLiteral(CF_BINARY_DIR "/no-such-folder"));
    QVERIFY_THROWS_EXCEPTION(Error, Environment::reinstallFontMapping());
    AppFolder::setPath(QStringLiteral(CF_APP_DIR));
}
CF_TEST_GUARD

void TestEnvironment::cliEnv()
CF_TRY {
    const test::CliRun run = test::runCli(QStringLiteral(CF_APP_DIR), {QStringLiteral("env")});
    QVERIFY2(run.code == 0, qPrintable(run.err));
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 13);
    QStringList names;
    for (const QString &line : lines) {
        QCOMPARE(line.count(QLatin1Char('\t')), 1);
        names << line.section(QLatin1Char('\t'), 0, 0);
    }
    QCOMPARE(names.first(), QStringLiteral("操 作 系 统："));
    QCOMPARE(names[9], QStringLiteral("内存使用比率："));
    // This machine's memory, positive and in the " B" form.
    const QString total = lines[3].section(QLatin1Char('\t'), 1);
    QVERIFY2(total.endsWith(QStringLiteral(" B")) && total.chopped(2).toLongLong() > 0, qPrintable(total));
    // The office the tool drives answers with its own name and version.
    QCOMPARE(lines[10], QStringLiteral("名称：\tLibreOffice"));
    QVERIFY2(lines[11].startsWith(QStringLiteral("版本：\tLibreOffice ")), qPrintable(lines[11]));
    QCOMPARE(lines[12], QStringLiteral("状态：\t正常"));
}
CF_TEST_GUARD

QTEST_MAIN(TestEnvironment)
#include "tst_environment.moc"
