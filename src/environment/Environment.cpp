#include "environment/Environment.h"

#include "base/AppFolder.h"
#include "base/Error.h"
#include "base/FileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringTokenizer>

#include <sys/resource.h>
#include <sys/utsname.h>

namespace cf {

namespace {

QString readText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// The value of "key<spaces>: value" lines (cpuinfo, meminfo).
QString field(const QString &line, QString *key)
{
    const int colon = line.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return {};
    *key = line.left(colon).trimmed();
    return line.mid(colon + 1).trimmed();
}

// os-release values may be quoted and carry backslash escapes.
QString unquote(QString v)
{
    v = v.trimmed();
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.back() == v.front()) {
        const bool doubleQuoted = v.front() == QLatin1Char('"');
        v = v.mid(1, v.size() - 2);
        if (doubleQuoted) {
            QString out;
            for (qsizetype i = 0; i < v.size(); ++i) {
                if (v[i] == QLatin1Char('\\') && i + 1 < v.size())
                    ++i;
                out += v[i];
            }
            v = out;
        }
    }
    return v;
}

} // namespace

QString Environment::osName(const QString &osRelease)
{
    QString pretty, name;
    for (const QString &line : osRelease.split(QLatin1Char('\n'))) {
        const QString l = line.trimmed();
        if (l.startsWith(QLatin1String("PRETTY_NAME=")))
            pretty = unquote(l.mid(12));
        else if (l.startsWith(QLatin1String("NAME=")))
            name = unquote(l.mid(5));
    }
    if (!pretty.isEmpty())
        return pretty;
    return name.isEmpty() ? QStringLiteral("Linux") : name;
}

QString Environment::osText(const QString &osRelease, const QString &kernelRelease)
{
    return osName(osRelease) + QStringLiteral(" Build: ") + kernelRelease;
}

QString Environment::cpuModel(const QString &cpuinfo)
{
    for (const QString &line : cpuinfo.split(QLatin1Char('\n'))) {
        QString key;
        const QString value = field(line, &key);
        if (key == QLatin1String("model name") && !value.isEmpty())
            return value;
    }
    return {};
}

int Environment::cpuCount(const QString &cpuinfo)
{
    int n = 0;
    for (const QString &line : cpuinfo.split(QLatin1Char('\n'))) {
        QString key;
        field(line, &key);
        if (key == QLatin1String("processor"))
            ++n;
    }
    return n;
}

double Environment::cpuinfoMHz(const QString &cpuinfo)
{
    for (const QString &line : cpuinfo.split(QLatin1Char('\n'))) {
        QString key;
        const QString value = field(line, &key);
        if (key == QLatin1String("cpu MHz"))
            return value.toDouble();
    }
    return 0;
}

QString Environment::cpuText(const QString &model, int count, double mhz)
{
    const QString family = model.isEmpty() ? QString() : QStringLiteral("%1%2").arg(count).arg(model);
    return family + QLatin1Char(' ') + QString::number(mhz, 'g', 15) + QStringLiteral("MHz");
}

Environment::Memory Environment::memory(const QString &meminfo, qint64 addressSpace, qint64 addressSpaceUsed)
{
    qint64 total = 0, available = -1, free = 0, buffers = 0, cached = 0, swapTotal = 0, swapFree = 0;
    for (const QString &line : meminfo.split(QLatin1Char('\n'))) {
        QString key;
        const QString value = field(line, &key);
        const qint64 bytes = value.section(QLatin1Char(' '), 0, 0).toLongLong() * 1024;
        if (key == QLatin1String("MemTotal"))
            total = bytes;
        else if (key == QLatin1String("MemAvailable"))
            available = bytes;
        else if (key == QLatin1String("MemFree"))
            free = bytes;
        else if (key == QLatin1String("Buffers"))
            buffers = bytes;
        else if (key == QLatin1String("Cached"))
            cached = bytes;
        else if (key == QLatin1String("SwapTotal"))
            swapTotal = bytes;
        else if (key == QLatin1String("SwapFree"))
            swapFree = bytes;
    }
    // Kernels before 3.14 have no MemAvailable.
    if (available < 0)
        available = free + buffers + cached;
    Memory m;
    m.totalPhys = total;
    m.availPhys = qMin(available, total);
    m.totalPageFile = swapTotal;
    m.availPageFile = swapFree;
    m.totalVirtual = addressSpace;
    m.availVirtual = qMax<qint64>(0, addressSpace - addressSpaceUsed);
    m.memoryLoad = total > 0 ? int((total - m.availPhys) * 100 / total) : 0;
    return m;
}

QString Environment::pciName(const QString &pciIds, const QString &vendorId, const QString &deviceId)
{
    const QString vendor = vendorId.toLower().remove(QStringLiteral("0x"));
    const QString device = deviceId.toLower().remove(QStringLiteral("0x"));
    const QString vendorStart = vendor + QLatin1Char(' ');
    const QString deviceStart = device + QLatin1Char(' ');
    QString vendorName, deviceName;
    bool inVendor = false;
    // Line by line in place, to the end of the vendor's block: the list is over a megabyte.
    for (const QStringView line : QStringTokenizer(pciIds, u'\n')) {
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (!line.startsWith(QLatin1Char('\t'))) {
            if (inVendor)
                break;
            if (line.startsWith(vendorStart)) {
                inVendor = true;
                vendorName = line.mid(vendor.size()).trimmed().toString();
            }
        } else if (inVendor && !line.startsWith(QLatin1String("\t\t")) && line.mid(1).startsWith(deviceStart)) {
            deviceName = line.mid(1 + device.size()).trimmed().toString();
            break;
        }
    }
    if (vendorName.isEmpty())
        return QStringLiteral("PCI %1:%2").arg(vendor, device);
    if (deviceName.isEmpty())
        return QStringLiteral("%1 %2").arg(vendorName, device);
    return vendorName + QLatin1Char(' ') + deviceName;
}

QString Environment::officeVersionText(const Office &office)
{
    if (office.version.isEmpty())
        return QStringLiteral("版本：未安装Office");
    return QStringLiteral("版本：%1 %2").arg(office.name, office.version);
}

QString Environment::officeStateText(const Office &office)
{
    return office.version.isEmpty() ? QStringLiteral("状态：不正常") : QStringLiteral("状态：正常");
}

// ---------------------------------------------------------------- live system

QString Environment::osText()
{
    QString release = readText(QStringLiteral("/etc/os-release"));
    if (release.isEmpty())
        release = readText(QStringLiteral("/usr/lib/os-release"));
    struct utsname u {};
    const QString kernel = uname(&u) == 0 ? QString::fromLocal8Bit(u.release) : QString();
    return osText(release, kernel);
}

QString Environment::cpuText()
{
    const QString info = readText(QStringLiteral("/proc/cpuinfo"));
    // The rated frequency where the kernel knows it; otherwise what cpuinfo says now.
    double mhz = readText(QStringLiteral("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq")).trimmed().toDouble() / 1000;
    if (mhz <= 0)
        mhz = cpuinfoMHz(info);
    return cpuText(cpuModel(info), cpuCount(info), mhz);
}

QString Environment::displayText()
{
    QDir drm(QStringLiteral("/sys/class/drm"));
    const QStringList cards = drm.entryList({QStringLiteral("card*")}, QDir::Dirs | QDir::System | QDir::NoDotAndDotDot,
                                            QDir::Name);
    static const QRegularExpression cardOnly(QStringLiteral("^card\\d+$"));
    for (const QString &card : cards) {
        if (!cardOnly.match(card).hasMatch())
            continue; // connectors such as card0-HDMI-A-1
        const QString device = drm.filePath(card + QStringLiteral("/device/"));
        const QString vendor = readText(device + QStringLiteral("vendor")).trimmed();
        const QString id = readText(device + QStringLiteral("device")).trimmed();
        if (!vendor.isEmpty() && !id.isEmpty()) {
            // Only for a PCI card: reading the list costs more than the rest of the report.
            QString pciIds = readText(QStringLiteral("/usr/share/misc/pci.ids"));
            if (pciIds.isEmpty())
                pciIds = readText(QStringLiteral("/usr/share/hwdata/pci.ids"));
            return pciName(pciIds, vendor, id);
        }
        // Not a PCI device (a virtual or platform display): its driver's name.
        const QString driver = QFileInfo(device + QStringLiteral("driver")).symLinkTarget();
        if (!driver.isEmpty())
            return QFileInfo(driver).fileName();
    }
    return {};
}

Environment::Memory Environment::memory()
{
    // The address space a process may use: its limit, else the 47-bit user space of x86-64 and arm64 Linux.
    qint64 space = (qint64(1) << 47) - 4096;
    struct rlimit limit {};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        space = qint64(limit.rlim_cur);
    qint64 used = 0;
    for (const QString &line : readText(QStringLiteral("/proc/self/status")).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("VmSize:")))
            used = line.mid(7).trimmed().section(QLatin1Char(' '), 0, 0).toLongLong() * 1024;
    return memory(readText(QStringLiteral("/proc/meminfo")), space, used);
}

QList<Environment::Row> Environment::systemRows(const QString &os, const QString &cpu, const QString &display,
                                                const Memory &m)
{
    return {
        {QStringLiteral("操 作 系 统："), os},
        {QStringLiteral("处理器(CPU)："), cpu},
        {QStringLiteral("显 卡 类 型："), display},
        {QStringLiteral("物理内存总量："), sizeText(m.totalPhys)},
        {QStringLiteral("可用物理内存："), sizeText(m.availPhys)},
        {QStringLiteral("对换区的总量："), sizeText(m.totalPageFile)},
        {QStringLiteral("可用的对换区："), sizeText(m.availPageFile)},
        {QStringLiteral("虚拟内存总量："), sizeText(m.totalVirtual)},
        {QStringLiteral("可用虚拟内存："), sizeText(m.availVirtual)},
        {QStringLiteral("内存使用比率："), loadText(m.memoryLoad)},
    };
}

QList<Environment::Row> Environment::officeRows(const Office &office)
{
    const QString name = QStringLiteral("名称：") + office.name;
    auto split = [](const QString &text) {
        const int colon = text.indexOf(QStringLiteral("："));
        return Row {text.left(colon + 1), text.mid(colon + 1)};
    };
    return {split(name), split(officeVersionText(office)), split(officeStateText(office))};
}

QString Environment::reinstallFontMapping()
{
    const QString source = AppFolder::file(QStringLiteral("fonts/fonts.conf"));
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("找不到字体映射文件：%1").arg(source));
    QString conf = QString::fromUtf8(in.readAll());
    // The user's conf.d is read from inside the system configuration: including it again would loop.
    static const QRegularExpression include(QStringLiteral("\\s*<include[^>]*>[^<]*</include>"));
    conf.remove(include);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                           + QStringLiteral("/fontconfig/conf.d");
    if (!QDir().mkpath(folder))
        throw Error(QStringLiteral("无法创建文件夹：%1").arg(folder));
    const QString target = folder + QStringLiteral("/60-chengfeng.conf");
    fs::writeFile(target, conf.toUtf8());
    QProcess cache;
    cache.start(QStringLiteral("fc-cache"), {QStringLiteral("-f")});
    const bool refreshed = cache.waitForFinished(120000) && cache.exitStatus() == QProcess::NormalExit
                           && cache.exitCode() == 0;
    return QStringLiteral("已重新安装\"特殊字符\"的字体映射：%1\n%2")
        .arg(target, refreshed ? QStringLiteral("字体缓存已刷新，重新启动本软件后生效。")
                               : QStringLiteral("字体缓存未能刷新（fc-cache 不可用）。"));
}

} // namespace cf
