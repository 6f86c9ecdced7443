#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

namespace cf {

class OfficeProcess;

// The working environment report: what the machine and the office are, read
// from the system once. No widgets, so the window and the CLI share it.
class Environment
{
public:
    struct Row
    {
        QString name, value;
    };

    struct Memory
    {
        qint64 totalPhys = 0, availPhys = 0;
        qint64 totalPageFile = 0, availPageFile = 0;
        qint64 totalVirtual = 0, availVirtual = 0;
        int memoryLoad = 0; // percent in use
    };

    struct Office
    {
        QString name = QStringLiteral("LibreOffice");
        QString version; // "7.4"; empty when no office could be asked
    };

    // ---- parsing, one source each (tested on sample texts)
    // PRETTY_NAME (else NAME, else "Linux") of an os-release text.
    static QString osName(const QString &osRelease);
    // "<name> Build: <kernel release>".
    static QString osText(const QString &osRelease, const QString &kernelRelease);
    // Model name and number of processors of a /proc/cpuinfo text.
    static QString cpuModel(const QString &cpuinfo);
    static int cpuCount(const QString &cpuinfo);
    // The "cpu MHz" of the first processor, 0 when absent.
    static double cpuinfoMHz(const QString &cpuinfo);
    // "<count><model> <MHz>MHz"; without a model only " <MHz>MHz".
    static QString cpuText(const QString &model, int count, double mhz);
    // /proc/meminfo (kB values) and the process's address space.
    static Memory memory(const QString &meminfo, qint64 addressSpace, qint64 addressSpaceUsed);
    // "vendor device" for PCI ids from a pci.ids text; the hexadecimal ids when unlisted.
    static QString pciName(const QString &pciIds, const QString &vendorId, const QString &deviceId);
    static QString sizeText(qint64 bytes) { return QStringLiteral("%1 B").arg(bytes); }
    static QString loadText(int percent) { return QStringLiteral("%1 %").arg(percent); }
    static QString officeVersionText(const Office &office);
    static QString officeStateText(const Office &office);

    // ---- the live system
    static QString osText();
    static QString cpuText();
    static QString displayText();
    static Memory memory();
    // Asks the running office's configuration; office may be null or not running.
    static Office office(OfficeProcess *office);

    // The report's system rows, in the window's order, and the office rows.
    static QList<Row> systemRows(const QString &os, const QString &cpu, const QString &display, const Memory &m);
    static QList<Row> officeRows(const Office &office);

    // The special character the forms need and the face that must show it.
    static QString signCharacter() { return QStringLiteral("√"); }
    static QString formFontFamily() { return QStringLiteral("宋体"); }
    // Writes the program's font mapping into the user's fontconfig folder and
    // refreshes the font cache; returns what it did, for the user.
    static QString reinstallFontMapping();
};

} // namespace cf
