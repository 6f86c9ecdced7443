// The program's start as the user meets it: from starting `chengfeng PROJECT.GZL`
// to the project tree painted with its nodes, for a project of 100,000 nodes
// against the same start on a project holding only its root. Both projects are
// made on the build's application folder and name its sample library, so both
// open without a question. The program reports the paint itself
// (CHENGFENG_TREE_SHOWN: "tree-shown <steady-clock ns>" on standard error) and
// is then ended as a session end ends it (SIGTERM). Runs interleave the two
// projects A B A B after one unmeasured start of each, and print medians, the
// spread and the load average.
// It uses $DISPLAY, or starts its own Xvfb (and openbox when there is one) on
// a free display.
// bench_windowstart [--runs N] [--nodes N] [--dir DIR] [--program CHENGFENG] [--open-folders]
//   --program: another build's chengfeng (with the same report), for a before and after;
//   --open-folders: the large project was closed with every folder open (全部展开).
#include "BenchCommon.h"
#include "base/UserLayout.h"
#include "data/Database.h"
#include "project/ProjectSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

using namespace cf;

namespace {

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

constexpr int Documents = 2000;
constexpr int DocumentBytes = 100 * 1024;

QByteArray pseudoDocument(int seed)
{
    QByteArray bytes(DocumentBytes, Qt::Uninitialized);
    QRandomGenerator rng {quint32(seed)};
    for (int i = 0; i + 4 <= bytes.size(); i += 4) {
        const quint32 v = rng.generate();
        memcpy(bytes.data() + i, &v, 4);
    }
    return bytes;
}

// The seed with the sample library; below the root, folders of nine groups of
// ten documents each, up to nodes rows; Documents of them, spread over the
// tree, hold ~100 KB (the tree's query steps over them), the others a few bytes.
void makeProject(const QString &path, int nodes)
{
    ProjectFile pf;
    bench::seedProject(pf, path);
    Query q(pf.connection());
    q.setSql(QStringLiteral("INSERT INTO ZLTable VALUES(:i,:n,:s,:p,:t,:m,:name,:g,:c)"));
    const QByteArray small("small");
    const int stride = std::max(1, nodes / Documents);
    qint64 id = 1;
    auto insert = [&](qint64 pid, int sid, const QString &name) {
        ++id;
        q.setInt(QStringLiteral("i"), id);
        q.setInt(QStringLiteral("n"), id - 1);
        q.setInt(QStringLiteral("s"), sid);
        q.setInt(QStringLiteral("p"), pid);
        q.setText(QStringLiteral("t"), sid == 2 ? QStringLiteral("T%1").arg(id % 97) : QString());
        q.setText(QStringLiteral("m"), sid == 2 ? QString::number(id % 5000) : QString());
        q.setText(QStringLiteral("name"), name);
        if (sid != 2)
            q.setNull(QStringLiteral("g"));
        else if (id % stride == 0)
            q.setBlob(QStringLiteral("g"), pseudoDocument(int(id)));
        else
            q.setBlob(QStringLiteral("g"), small);
        q.setText(QStringLiteral("c"), sid >= 1 ? QStringLiteral("0102%1").arg(id % 90, 2, 10, QLatin1Char('0')) : QString());
        q.open();
        return id;
    };
    while (id < nodes) {
        const qint64 folder = insert(1, 0, QStringLiteral("第%1分部").arg(id));
        for (int g = 0; g < 9 && id < nodes; ++g) {
            const qint64 group = insert(folder, 1, QStringLiteral("检验批质量验收记录%1").arg(id));
            for (int d = 0; d < 10 && id < nodes; ++d)
                insert(group, 2, QStringLiteral("%1#楼%2层").arg(id).arg(d));
        }
    }
    pf.connection().commit();
}

// The layout the window keeps of path says that every folder was open when it
// closed (the window's own key for it), or nothing.
void saveOpenFolders(const QString &path, bool open)
{
    QStringList folders;
    if (open) {
        ProjectFile pf;
        pf.open(path, ProjectFile::Access::Read);
        Query q(pf.connection());
        q.setSql(QStringLiteral("SELECT ID FROM ZLTable WHERE SID < 2 ORDER BY ID"));
        for (q.open(); !q.eof(); q.next())
            folders << q.textAt(0);
    }
    auto settings = userlayout::open();
    settings->beginGroup(userlayout::projectGroup(path));
    settings->setValue(QStringLiteral("expanded"), folders);
    settings->endGroup();
}

// An X server of our own on a free display, with a window manager when one is installed.
struct OwnDisplay
{
    pid_t server = -1;
    pid_t manager = -1;
    QString name;

    bool start()
    {
        for (int n = 120; n < 400; ++n) {
            if (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))
                || QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
                continue;
            name = QStringLiteral(":%1").arg(n);
            server = spawn({"Xvfb", name.toStdString(), "-screen", "0", "1600x1000x24", "-nolisten", "tcp"}, {});
            for (int i = 0; i < 100 && !QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)); ++i)
                ::usleep(50000);
            if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))) {
                stop();
                continue;
            }
            if (!QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()) {
                manager = spawn({"openbox"}, {"DISPLAY=" + name.toStdString()});
                ::usleep(300000);
            }
            return true;
        }
        return false;
    }

    void stop()
    {
        for (pid_t *p : {&manager, &server}) {
            if (*p > 0) {
                ::kill(*p, SIGTERM);
                ::waitpid(*p, nullptr, 0);
            }
            *p = -1;
        }
    }

    static pid_t spawn(const std::vector<std::string> &args, const std::vector<std::string> &env)
    {
        const pid_t pid = ::fork();
        if (pid == 0) {
            for (const std::string &e : env)
                ::putenv(const_cast<char *>(e.c_str()));
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 1);
            ::dup2(null, 2);
            std::vector<char *> argv;
            for (const std::string &a : args)
                argv.push_back(const_cast<char *>(a.c_str()));
            argv.push_back(nullptr);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        return pid;
    }
};

struct Run
{
    QString program, appFolder, display, home;
};

struct Start
{
    double window = 0; // ms from the start to the main window's first paint
    double tree = 0; // ... to the project tree's first paint with its nodes
};

// The value of the mark what in said, once its line is whole; -1 before.
qint64 mark(const std::string &said, const char *what)
{
    const std::string key = std::string(what) + ' ';
    const size_t at = said.find(key);
    if (at == std::string::npos || said.find('\n', at) == std::string::npos)
        return -1;
    return std::stoll(said.substr(at + key.size()));
}

// Both marks of one start; nothing when the program said nothing in time or ended badly.
std::optional<Start> startOnce(const Run &run, const QString &project)
{
    int err[2];
    if (::pipe2(err, O_CLOEXEC) != 0)
        return std::nullopt;
    const std::string program = QFile::encodeName(run.program).toStdString();
    const std::string app = QFile::encodeName(run.appFolder).toStdString();
    const std::string file = QFile::encodeName(project).toStdString();
    const std::string home = QFile::encodeName(run.home).toStdString();
    std::vector<std::string> env {"DISPLAY=" + run.display.toStdString(),
                                  "HOME=" + home,
                                  "XDG_CONFIG_HOME=" + home + "/.config",
                                  "XDG_CACHE_HOME=" + home + "/.cache",
                                  "XDG_DATA_HOME=" + home + "/.local/share",
                                  "TMPDIR=" + home + "/tmp",
                                  "CHENGFENG_INSTANCE=" + home + "/instance",
                                  "CHENGFENG_TREE_SHOWN=1"};
    const qint64 started = steadyNs();
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (std::string &e : env)
            ::putenv(e.data());
        ::unsetenv("CHENGFENG_HOME");
        ::unsetenv("QT_QPA_PLATFORM");
        ::dup2(err[1], 2);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 1);
        const char *argv[] = {program.c_str(), "--home", app.c_str(), file.c_str(), nullptr};
        ::execv(argv[0], const_cast<char **>(argv));
        ::_exit(127);
    }
    ::close(err[1]);
    std::string said;
    std::optional<Start> ms;
    bool ended = false;
    const qint64 deadline = started + 120'000'000'000LL;
    while (!ended) {
        pollfd p {err[0], POLLIN, 0};
        const int left = int(std::max<qint64>(0, (deadline - steadyNs()) / 1'000'000));
        if (::poll(&p, 1, left) <= 0)
            break;
        char buffer[4096];
        const ssize_t n = ::read(err[0], buffer, sizeof buffer);
        if (n <= 0) {
            ended = true;
            break;
        }
        said.append(buffer, size_t(n));
        const qint64 window = mark(said, "window-shown");
        const qint64 tree = mark(said, "tree-shown");
        if (!ms && window >= 0 && tree >= 0) {
            ms = Start {double(window - started) / 1e6, double(tree - started) / 1e6};
            ::kill(pid, SIGTERM);
        }
    }
    if (!ended && !ms)
        ::kill(pid, SIGTERM);
    // The session ends on its own (it stores the open document and ends its office).
    while (!ended) {
        char buffer[4096];
        pollfd p {err[0], POLLIN, 0};
        if (::poll(&p, 1, 60000) <= 0 || ::read(err[0], buffer, sizeof buffer) <= 0)
            ended = true;
    }
    ::close(err[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s ended with status %d%s\n", qPrintable(project), status,
                     said.empty() ? "" : (":\n" + said).c_str());
        return std::nullopt;
    }
    if (!ms)
        std::fprintf(stderr, "%s: no tree-shown report\n%s\n", qPrintable(project), said.c_str());
    return ms;
}

// In this process, what the window reads behind the splash: the project opened
// as the window opens it, and its tree read. Milliseconds of each.
std::pair<double, double> readOnce(const QString &path)
{
    ProjectSession session;
    session.projectPath = path;
    double open = bench::timeIt([&] {
        if (session.openProject() != ProjectSession::OpenResult::Opened)
            throw Error(QStringLiteral("不能打开 ") + path + QStringLiteral("：") + session.openError);
    });
    const double tree = bench::timeIt([&] { session.loadProjectTree(); });
    return {open, tree};
}

struct Figures
{
    std::vector<double> times;
    double median() const { return bench::median(times); }
    double low() const { return times.empty() ? 0 : *std::min_element(times.begin(), times.end()); }
    double high() const { return times.empty() ? 0 : *std::max_element(times.begin(), times.end()); }
};

} // namespace

int main(int argc, char **argv)
try {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    auto option = [&](const QString &name, const QString &fallback) {
        const qsizetype i = args.indexOf(name);
        return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : fallback;
    };
    const int pairs = std::max(5, option(QStringLiteral("--runs"), QStringLiteral("7")).toInt());
    const int nodes = std::max(2, option(QStringLiteral("--nodes"), QStringLiteral("100000")).toInt());
    Run run;
    run.program = QFileInfo(option(QStringLiteral("--program"), QStringLiteral(CF_CHENGFENG_PATH))).absoluteFilePath();
    run.appFolder = QStringLiteral(CF_APP_DIR);
    AppFolder::setPath(run.appFolder);

    QTemporaryDir temporary;
    const QString kept = option(QStringLiteral("--dir"), QString());
    const QDir dir(kept.isEmpty() ? temporary.path() : kept);
    QDir().mkpath(dir.path());
    run.home = dir.filePath(QStringLiteral("home"));
    for (const char *sub : {"", "/.config", "/.cache", "/.local/share", "/tmp"})
        QDir().mkpath(run.home + QLatin1String(sub));

    const QString large = dir.filePath(QStringLiteral("大工程%1.GZL").arg(nodes));
    const QString empty = dir.filePath(QStringLiteral("空工程.GZL"));
    if (!QFileInfo::exists(large)) {
        std::printf("making a project of %d nodes...\n", nodes);
        std::fflush(stdout);
        makeProject(large, nodes);
    }
    if (!QFileInfo::exists(empty))
        makeProject(empty, 1);
    // The layout as the program reads it, in the programs' own home.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(run.home + QStringLiteral("/.config")));
    const bool openFolders = args.contains(QStringLiteral("--open-folders"));
    saveOpenFolders(large, openFolders);

    OwnDisplay own;
    run.display = qEnvironmentVariable("DISPLAY");
    if (run.display.isEmpty()) {
        if (!own.start()) {
            std::fprintf(stderr, "no X server could be started\n");
            return 1;
        }
        run.display = own.name;
    }
    std::printf("program %s on display %s, %s, load average %s\n", qPrintable(run.program), qPrintable(run.display),
                openFolders ? "every folder open" : "folders shut", qPrintable(loadAverage()));

    // One unmeasured start of each: the office's profile and the caches are made.
    bool ok = startOnce(run, large) && startOnce(run, empty);
    Figures ours, floor, oursBare, floorBare;
    std::vector<double> ratios;
    for (int i = 0; ok && i < pairs; ++i) {
        const std::optional<Start> a = startOnce(run, large);
        const std::optional<Start> b = startOnce(run, empty);
        ok = a && b;
        if (!ok)
            break;
        ours.times.push_back(a->tree);
        floor.times.push_back(b->tree);
        oursBare.times.push_back(a->tree - a->window);
        floorBare.times.push_back(b->tree - b->window);
        ratios.push_back(a->tree / b->tree);
        std::printf("  pair %d: %d nodes %.0f ms (window %.0f), root only %.0f ms (window %.0f), ratio %.2f\n", i + 1,
                    nodes, a->tree, a->window, b->tree, b->window, a->tree / b->tree);
        std::fflush(stdout);
    }
    const QString loadAfter = loadAverage();
    own.stop();
    if (!ok) {
        std::fprintf(stderr, "a start failed\n");
        return 1;
    }
    Figures openLarge, treeLarge, openEmpty, treeEmpty;
    for (int i = 0; i < pairs; ++i) {
        const auto [o1, t1] = readOnce(large);
        const auto [o2, t2] = readOnce(empty);
        openLarge.times.push_back(o1);
        treeLarge.times.push_back(t1);
        openEmpty.times.push_back(o2);
        treeEmpty.times.push_back(t2);
    }
    std::printf("start -> tree shown, %d pairs, medians (min-max):\n", pairs);
    std::printf("  %d nodes   %.0f ms (%.0f-%.0f)\n", nodes, ours.median(), ours.low(), ours.high());
    std::printf("  root only   %.0f ms (%.0f-%.0f)\n", floor.median(), floor.low(), floor.high());
    std::printf("  ratio       %.2f (pairs %.2f-%.2f)\n", bench::median(ratios),
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
    std::printf("main window shown before its tree (tree - window), medians (min-max):\n");
    std::printf("  %d nodes   %.0f ms (%.0f-%.0f)\n", nodes, oursBare.median(), oursBare.low(), oursBare.high());
    std::printf("  root only   %.0f ms (%.0f-%.0f)\n", floorBare.median(), floorBare.low(), floorBare.high());
    std::printf("read behind the splash, in this process, medians (min-max):\n");
    std::printf("  %d nodes   open %.0f ms (%.0f-%.0f), tree %.0f ms (%.0f-%.0f)\n", nodes, openLarge.median(),
                openLarge.low(), openLarge.high(), treeLarge.median(), treeLarge.low(), treeLarge.high());
    std::printf("  root only   open %.0f ms (%.0f-%.0f), tree %.1f ms (%.1f-%.1f)\n", openEmpty.median(),
                openEmpty.low(), openEmpty.high(), treeEmpty.median(), treeEmpty.low(), treeEmpty.high());
    std::printf("load average after: %s\n", qPrintable(loadAfter));
    return 0;
} catch (const Error &e) {
    std::fprintf(stderr, "%s\n", qPrintable(e.message()));
    return 1;
}
