// Floors of chengfeng-cli's reading commands: processes linking QtCore and
// SQLCipher only.
//   cli_floor                    stops at once (the start-up alone)
//   cli_floor PROJECT.GZL [SETTINGS.ini]
//                                `tree`: the same opening, load and output through
//                                the base, data and tree code, without the
//                                widget, office and other libraries
//   cli_floor --symbols APPDIR   `symbols`: SpecialSign.ini's sets counted, written
//                                apart from our code (plain bytes, no INI class)
//   cli_floor --env              `env --no-office`: the same files of the system
//                                read and the same rows printed, apart from our code
#include "../tools/cli/Cli.h"
#include "data/Passwords.h"
#include "data/ProjectFile.h"
#include "project/NodeTree.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <unistd.h>

using namespace cf;

namespace {

// Reads in 64 KB pieces until fread gives 0, so no file size is needed first; files under /proc do
// not report a usable one. A file that cannot be opened gives an empty string, just as an empty
// file does, and callers take that as the sign to try their next source.
std::string readAll(const std::string &path)
{
    std::string out;
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return out;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        out.append(buffer, n);
    std::fclose(f);
    return out;
}

// A fixed set of ASCII blanks, free of the locale, so bytes of GBK or UTF-8 text above 0x7F are
// not taken for blanks.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The result points into the caller's buffer, which must outlive it. Where a temporary is passed,
// as in display(), the text is copied to a string within the same expression.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// Sizes are compared first, since std::equal would otherwise read past a shorter b. The casts are
// needed because std::tolower is undefined for negative char values.
bool sameLetters(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A GBK value cut to 2047 bytes without splitting a character (two bytes, or
// four when the second is a digit).
std::string_view cutGbk(std::string_view v)
{
    size_t at = 0;
    while (at < v.size()) {
        const unsigned char c = static_cast<unsigned char>(v[at]);
        size_t len = 1;
        // A lead byte that ends the value counts as one byte, as there is no second byte to look
        // at.
        if (c >= 0x81 && at + 1 < v.size())
            len = (v[at + 1] >= '0' && v[at + 1] <= '9') ? 4 : 2;
        // A character that would cross the limit is left out whole: with at = 2046 and a two-byte
        // character, 2048 > 2047 and 2046 bytes are returned.
        if (at + len > 2047)
            break;
        at += len;
    }
    // A four-byte character broken off by the end of the value carries at beyond v.size(), hence
    // the min.
    return v.substr(0, std::min(at, v.size()));
}

// Items of a value: blanks and semicolons between them, quoted ones to the
// next lone quote, a final semicolon gives one more (empty) item.
int countItems(std::string_view v)
{
    auto blank = [](unsigned char c) { return c >= 1 && c <= 32; };
    // For a "b;c" d; the count goes 1 for a, 2 for the quoted item with its inner semicolon, 3 for
    // d, and 4 for the empty item after the final semicolon. An empty value gives 0, and two
    // semicolons in a row hold an empty item between them.
    size_t i = 0, n = v.size();
    int count = 0;
    while (i < n && blank(v[i]))
        ++i;
    while (i < n) {
        if (v[i] == '"') {
            for (++i; i < n; ++i) {
                if (v[i] == '"') {
                    // A doubled quote belongs to the item: the second one is stepped over and the
                    // item goes on, so "a""b" is one item.
                    if (i + 1 < n && v[i + 1] == '"') {
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
            }
        } else {
            while (i < n && static_cast<unsigned char>(v[i]) > 32 && v[i] != ';')
                ++i;
        }
        ++count;
        while (i < n && blank(v[i]))
            ++i;
        if (i < n && v[i] == ';') {
            // Tested before the blanks are skipped, so the semicolon must be the very last byte:
            // "a;" gives 2 items, "a; " gives 1.
            if (i + 1 == n)
                ++count;
            do
                ++i;
            while (i < n && blank(v[i]));
        }
    }
    return count;
}

// Walks the file line by line with views into it, so file has to live until the counts are made. A
// key that is not found keeps an empty value and its row shows 0; an unreadable file therefore
// still gives seven rows.
int symbols(const char *appDir)
{
    static const char *const keys[] = {"AxesSign", "UnitString", "DigitalString", "punctuationString",
                                       "SpecialString", "MathString", "PinYinString"};
    static const char *const captions[] = {"建筑轴号", "单位符号", "数学序号", "标点符号", "特殊符号", "数学符号", "拼音符号"};
    const std::string file = readAll(std::string(appDir) + "/特殊字符/SpecialSign.ini");
    std::string_view values[7];
    bool found[7] = {};
    bool inSection = false;
    std::string_view rest(file);
    while (!rest.empty()) {
        const size_t nl = rest.find('\n');
        std::string_view line = rest.substr(0, nl);
        rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
        const std::string_view t = trim(line);
        if (t.empty() || t.front() == ';' || t.front() == '#')
            continue;
        if (t.front() == '[' && t.back() == ']') {
            // Each header sets this anew: another section switches it off, and a later SpecialSign
            // header switches it on again.
            inSection = sameLetters(trim(t.substr(1, t.size() - 2)), "SpecialSign");
            continue;
        }
        const size_t eq = line.find('=');
        if (!inSection || eq == std::string_view::npos)
            continue;
        const std::string_view key = trim(line.substr(0, eq));
        for (int k = 0; k < 7; ++k) {
            // The first line of a key wins, even with an empty value; later duplicates are passed
            // over.
            if (!found[k] && sameLetters(key, keys[k])) {
                found[k] = true;
                std::string_view v = trim(line.substr(eq + 1));
                // The size test keeps a lone quote character from being taken as a pair. One outer
                // pair is removed; quotes further inside stay for countItems. This comes before
                // the cut, so the limit of 2047 applies to the bare value.
                if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
                    v = v.substr(1, v.size() - 2);
                values[k] = cutGbk(v);
            }
        }
    }
    std::string out;
    for (int k = 0; k < 7; ++k)
        out += std::to_string(k) + '\t' + captions[k] + '\t' + keys[k] + '\t'
            + std::to_string(std::min(160, countItems(values[k]))) + '\n';
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

// "key<blanks>: value" lines: the value of the first line of key.
std::string_view fieldOf(std::string_view text, std::string_view key)
{
    while (!text.empty()) {
        const size_t nl = text.find('\n');
        const std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        const size_t colon = line.find(':');
        // The key must match exactly once its blanks are trimmed. The first colon splits the line,
        // so a value may hold colons itself.
        if (colon != std::string_view::npos && trim(line.substr(0, colon)) == key)
            return trim(line.substr(colon + 1));
    }
    return {};
}

// Turns a kernel figure in kB into bytes: atoll stops at the blank, so "16384 kB" gives 16384 *
// 1024 = 16777216. The missing argument lets a caller tell an absent line from a value of 0.
long long kib(std::string_view meminfo, std::string_view key, long long missing = 0)
{
    const std::string_view v = fieldOf(meminfo, key);
    return v.empty() ? missing : std::atoll(std::string(v).c_str()) * 1024;
}

std::string osValue(std::string_view release, std::string_view key)
{
    while (!release.empty()) {
        const size_t nl = release.find('\n');
        const std::string_view line = trim(release.substr(0, nl));
        release = nl == std::string_view::npos ? std::string_view() : release.substr(nl + 1);
        // The key carries its equals sign and is compared at the start of the line, so "NAME="
        // does not match a PRETTY_NAME line.
        if (line.substr(0, key.size()) != key)
            continue;
        std::string_view v = trim(line.substr(key.size()));
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
            const bool doubled = v.front() == '"';
            v = v.substr(1, v.size() - 2);
            std::string out;
            for (size_t i = 0; i < v.size(); ++i) {
                // Within double quotes a backslash is dropped and the next character taken as it
                // is; within single quotes backslashes stay.
                if (doubled && v[i] == '\\' && i + 1 < v.size())
                    ++i;
                out += v[i];
            }
            return out;
        }
        return std::string(v);
    }
    return {};
}

// The card's name: its PCI ids looked up in pci.ids, else its driver.
std::string display()
{
    DIR *dir = ::opendir("/sys/class/drm");
    if (!dir)
        return {};
    std::vector<std::string> cards;
    while (const dirent *e = ::readdir(dir)) {
        const std::string_view name(e->d_name);
        // Takes card0 or card1 but not connectors such as card0-HDMI-A-1, nor render nodes.
        if (name.size() > 4 && name.substr(0, 4) == "card"
            && std::all_of(name.begin() + 4, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            cards.emplace_back(name);
    }
    ::closedir(dir);
    // readdir promises no order; sorting makes the choice steady. The first card with both ids or
    // a driver link decides the result.
    std::sort(cards.begin(), cards.end());
    for (const std::string &card : cards) {
        const std::string device = "/sys/class/drm/" + card + "/device/";
        std::string vendor(trim(readAll(device + "vendor"))), id(trim(readAll(device + "device")));
        if (!vendor.empty() && !id.empty()) {
            // The system writes ids as 0x8086, while pci.ids has them in lower case without the
            // prefix, so both are brought to that form.
            auto bare = [](std::string s) {
                std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
                return s.rfind("0x", 0) == 0 ? s.substr(2) : s;
            };
            vendor = bare(vendor);
            id = bare(id);
            std::string ids = readAll("/usr/share/misc/pci.ids");
            if (ids.empty())
                ids = readAll("/usr/share/hwdata/pci.ids");
            std::string vendorName, deviceName;
            // The newline in front ties the match to the start of a line, where vendors stand;
            // device lines begin with a tab.
            const size_t at = ids.find("\n" + vendor + ' ');
            if (at != std::string::npos) {
                size_t end = ids.find('\n', at + 1);
                vendorName = std::string(trim(std::string_view(ids).substr(at + 1 + vendor.size(), end - at - 1 - vendor.size())));
                // A vendor's block lasts as long as lines begin with a tab or a comment sign. One
                // tab marks a device, two a subsystem, which the test below leaves out.
                while (end != std::string::npos && end + 1 < ids.size() && (ids[end + 1] == '\t' || ids[end + 1] == '#')) {
                    const size_t next = ids.find('\n', end + 1);
                    const std::string_view line = std::string_view(ids).substr(end + 1, next - end - 1);
                    if (line.substr(0, 1) == "\t" && line.substr(1, 1) != "\t" && line.substr(1, id.size() + 1) == id + ' ') {
                        deviceName = std::string(trim(line.substr(1 + id.size())));
                        break;
                    }
                    end = next;
                }
            }
            if (vendorName.empty())
                return "PCI " + vendor + ':' + id;
            return deviceName.empty() ? vendorName + ' ' + id : vendorName + ' ' + deviceName;
        }
        char target[4096];
        const ssize_t n = ::readlink((device + "driver").c_str(), target, sizeof target - 1);
        if (n > 0) {
            // readlink adds no terminating zero, so the length comes from n. The part after the
            // last slash of the link's target is the driver's name.
            const std::string_view t(target, size_t(n));
            return std::string(t.substr(t.rfind('/') + 1));
        }
    }
    return {};
}

int environment()
{
    std::string release = readAll("/etc/os-release");
    if (release.empty())
        release = readAll("/usr/lib/os-release");
    std::string os = osValue(release, "PRETTY_NAME=");
    if (os.empty())
        os = osValue(release, "NAME=");
    if (os.empty())
        os = "Linux";
    struct utsname u {};
    ::uname(&u);

    const std::string cpuinfo = readAll("/proc/cpuinfo");
    int processors = 0;
    // Counts lines whose key is exactly "processor": the word must start a line and have nothing
    // but blanks before the next colon. A mention inside a model name is not counted.
    for (size_t at = 0; (at = cpuinfo.find("processor", at)) != std::string::npos; at += 9)
        if ((at == 0 || cpuinfo[at - 1] == '\n') && cpuinfo.find_first_not_of(" \t", at + 9) == cpuinfo.find(':', at))
            ++processors;
    // The file gives kHz, so 3600000 becomes 3600 MHz. When it is absent atof gives 0 and the
    // speed in cpuinfo is used instead.
    double mhz = std::atof(readAll("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq").c_str()) / 1000;
    if (mhz <= 0)
        mhz = std::atof(std::string(fieldOf(cpuinfo, "cpu MHz")).c_str());
    const std::string model(fieldOf(cpuinfo, "model name"));
    char mhzText[64];
    std::snprintf(mhzText, sizeof mhzText, "%.15g", mhz);
    // The count and the model are joined without a blank, and without a model the count is left
    // out as well.
    const std::string cpu = (model.empty() ? std::string() : std::to_string(processors) + model) + ' ' + mhzText + "MHz";

    const std::string meminfo = readAll("/proc/meminfo");
    const long long total = kib(meminfo, "MemTotal");
    // Kernels without MemAvailable give -1 here, and free, buffer and cache memory are summed
    // instead. A true 0 is kept.
    long long available = kib(meminfo, "MemAvailable", -1);
    if (available < 0)
        available = kib(meminfo, "MemFree") + kib(meminfo, "Buffers") + kib(meminfo, "Cached");
    // Keeps total - available from going negative in the load below.
    available = std::min(available, total);
    // The address space reported when the process has no limit of its own; a finite RLIMIT_AS
    // replaces it.
    long long space = (1LL << 47) - 4096;
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        space = (long long)limit.rlim_cur;
    const long long used = kib(readAll("/proc/self/status"), "VmSize");
    // Whole percent, rounded down: 4 GB in use of 16 GB gives 25. The test avoids a division by
    // zero when meminfo could not be read.
    const int load = total > 0 ? int((total - available) * 100 / total) : 0;

    std::string out = "操 作 系 统：\t" + os + " Build: " + u.release + "\n处理器(CPU)：\t" + cpu + "\n显 卡 类 型：\t"
        + display() + "\n物理内存总量：\t" + std::to_string(total) + " B\n可用物理内存：\t" + std::to_string(available)
        + " B\n对换区的总量：\t" + std::to_string(kib(meminfo, "SwapTotal")) + " B\n可用的对换区：\t"
        + std::to_string(kib(meminfo, "SwapFree")) + " B\n虚拟内存总量：\t" + std::to_string(space)
        + " B\n可用虚拟内存：\t" + std::to_string(std::max(0LL, space - used)) + " B\n内存使用比率：\t"
        + std::to_string(load) + " %\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

// The settings, when given, are loaded before the project is opened. Rows go into the tree one by
// one as they are read, and finish() follows the last of them, before displayOrder() is asked for.
// An Error from any step ends in a message on stderr and exit code 1.
int tree(int argc, char **argv)
{
    try {
        if (argc > 2)
            Passwords::loadSettings(QString::fromLocal8Bit(argv[2]));
        ProjectFile project;
        project.open(QString::fromLocal8Bit(argv[1]), ProjectFile::Access::Read);
        project.maxId();
        NodeTree tree;
        project.readTreeText([&](const NodeRowText &row) { tree.add(row); });
        tree.finish();
        cli::RowWriter out;
        for (const TreeNode *n : tree.displayOrder()) {
            out.number(n->level);
            for (const QString *cell : {&n->id, &n->pid, &n->sid, &n->tid, &n->mbid, &n->code, &n->name})
                out.field(*cell);
            out.endRow();
        }
    } catch (const Error &e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}

} // namespace

// The application object is built before the arguments are looked at, so the run without arguments
// includes its cost; that run ends with code 2.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    if (std::strcmp(argv[1], "--symbols") == 0 && argc == 3)
        return symbols(argv[2]);
    if (std::strcmp(argv[1], "--env") == 0)
        return environment();
    return tree(argc, argv);
}
