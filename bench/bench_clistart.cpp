// The start-up of chengfeng-cli's reading commands against processes linking
// QtCore and SQLCipher only (cli_floor), each run followed by its floor (A B A B),
// medians and spread. Each command runs on a small project made by the tool
// itself, on the build's application folder. Floors: the start-up alone
// (cli_floor without an argument stops at once, as `--version` does); listing
// the project's tree (the work `tree` does, for the commands that open a
// database); and for `symbols` and `env --no-office` the same reading written
// apart from our code, whose output is compared with the command's first.
// Every command is also weighed against the start-up alone.
// bench_clistart [--runs N] [--cli PROGRAM]  (another build's chengfeng-cli, for a before and after)
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The value at fraction q of the sorted runs (0.25, 0.75: the middle half).
double quantile(std::vector<double> v, double q)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2) : QString();
}

// Standard output of one run, for comparing a floor's with ours.
QByteArray outputOf(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(-1);
    return p.readAllStandardOutput();
}

// Wall time of one run, its output thrown away; a failure is said, not timed away.
double runProcess(const QString &program, const QStringList &args, bool mayFail = false)
{
    std::vector<QByteArray> storage {QFile::encodeName(program)};
    for (const QString &a : args)
        storage.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    QElapsedTimer t;
    t.start();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        if (mayFail)
            dup2(null, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double wall = double(t.nsecsElapsed()) / 1e6;
    if (!mayFail && (!WIFEXITED(status) || WEXITSTATUS(status) != 0))
        std::fprintf(stderr, "%s %s failed (%d)\n", qPrintable(program), qPrintable(args.join(QLatin1Char(' '))), status);
    return wall;
}

enum class Floor { Start, Tree, Symbols, Env };

struct Case
{
    const char *label;
    QStringList args;
    bool fails = false; // the start-up and the opening are what is timed, not the answer
    Floor floor = Floor::Start;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    int runs = 15;
    QString cli = QStringLiteral(CF_CLI_PATH);
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args[i + 1].toInt());
        if (args[i] == QLatin1String("--cli"))
            cli = args[i + 1];
    }

    const QString floor = QStringLiteral(CF_CLI_FLOOR_PATH);
    const QString appDir = QStringLiteral(CF_APP_DIR);
    QTemporaryDir temp;
    // The tool's settings and recovery folders are the run's own.
    qputenv("HOME", QFile::encodeName(temp.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(temp.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(temp.filePath(QStringLiteral("data"))));
    const QStringList home {QStringLiteral("--home"), appDir};
    const QString project = temp.filePath(QStringLiteral("bench.GZL"));
    const QString library = appDir + QStringLiteral("/模板库/建筑工程.GMB");
    runProcess(cli, home + QStringList {QStringLiteral("new"), project, QStringLiteral("--library"), QStringLiteral("建筑工程.GMB")});

    const Floor tree = Floor::Tree;
    const std::vector<Case> cases {
        {"--version", {QStringLiteral("--version")}},
        {"--help", {QStringLiteral("--help")}},
        {"tree PROJECT", home + QStringList {QStringLiteral("tree"), project}, false, tree},
        {"tree PROJECT --json", home + QStringList {QStringLiteral("tree"), project, QStringLiteral("--json")}, false, tree},
        {"templates LIBRARY", home + QStringList {QStringLiteral("templates"), library}, false, tree},
        {"codes LIBRARY", home + QStringList {QStringLiteral("codes"), library}, false, tree},
        {"dump PROJECT 1 - (a folder)", home + QStringList {QStringLiteral("dump"), project, QStringLiteral("1"), QStringLiteral("-")}, true, tree},
        {"info PROJECT", home + QStringList {QStringLiteral("info"), project}, false, tree},
        {"find PROJECT 工程", home + QStringList {QStringLiteral("find"), project, QStringLiteral("工程")}, false, tree},
        {"check PROJECT", home + QStringList {QStringLiteral("check"), project}, false, tree},
        {"clauses TWK.GDB 1", home + QStringList {QStringLiteral("clauses"), appDir + QStringLiteral("/模板库/TWK.GDB"), QStringLiteral("1")}, false, tree},
        {"phrases PYK.GDB", home + QStringList {QStringLiteral("phrases"), appDir + QStringLiteral("/模板库/PYK.GDB")}, false, tree},
        {"symbols", home + QStringList {QStringLiteral("symbols")}, false, Floor::Symbols},
        {"settings", home + QStringList {QStringLiteral("settings")}},
        {"settings KEY (none)", home + QStringList {QStringLiteral("settings"), QStringLiteral("RefreshInfo")}, true},
        {"recovery", home + QStringList {QStringLiteral("recovery")}},
        {"env --no-office", home + QStringList {QStringLiteral("env"), QStringLiteral("--no-office")}, false, Floor::Env},
        {"tree --help", {QStringLiteral("tree"), QStringLiteral("--help")}},
    };
    const auto floorArgs = [&](Floor f) {
        switch (f) {
        case Floor::Start: return QStringList();
        case Floor::Tree: return QStringList {project};
        case Floor::Symbols: return QStringList {QStringLiteral("--symbols"), appDir};
        case Floor::Env: return QStringList {QStringLiteral("--env")};
        }
        return QStringList();
    };
    const char *const floorNames[] = {"start-up", "tree", "same reading", "same reading"};

    // A floor that does a command's reading gives its output, or it is no floor.
    // The memory that is free changes between two runs: those rows are left out.
    const auto steady = [](QByteArray out) {
        QList<QByteArray> kept;
        for (const QByteArray &line : out.split('\n'))
            if (!line.contains("可用") && !line.contains("比率"))
                kept << line;
        return kept.join('\n');
    };
    for (const Case &c : cases) {
        if (c.floor != Floor::Symbols && c.floor != Floor::Env)
            continue;
        const QByteArray a = steady(outputOf(cli, c.args)), b = steady(outputOf(floor, floorArgs(c.floor)));
        if (a != b || a.isEmpty())
            std::fprintf(stderr, "the floor of %s prints other text:\n%s\n--\n%s\n", c.label, a.constData(), b.constData());
    }

    // Warm the page cache and the loader for all.
    for (const Case &c : cases) {
        runProcess(cli, c.args, true);
        runProcess(floor, floorArgs(c.floor), true);
    }

    const QString loadBefore = loadAverage();
    std::vector<std::vector<double>> ours(cases.size()), floors(cases.size()), ratios(cases.size());
    std::vector<double> startFloor;
    for (int r = 0; r < runs; ++r) {
        for (size_t i = 0; i < cases.size(); ++i) {
            ours[i].push_back(runProcess(cli, cases[i].args, cases[i].fails));
            floors[i].push_back(runProcess(floor, floorArgs(cases[i].floor), cases[i].floor == Floor::Start));
            ratios[i].push_back(ours[i].back() / floors[i].back());
            if (cases[i].floor == Floor::Start)
                startFloor.push_back(floors[i].back());
        }
    }
    const double start = median(startFloor);
    std::printf("%s: the reading commands vs cli_floor (QtCore + SQLCipher only), %d pairs interleaved, medians;\n"
                "spread: the middle half of the runs (25th to 75th percentile). Load average %s before, %s after.\n"
                "floor start-up alone: %.2f ms (%.2f-%.2f)\n\n",
                qPrintable(cli), runs, qPrintable(loadBefore), qPrintable(loadAverage()), start,
                quantile(startFloor, 0.25), quantile(startFloor, 0.75));
    std::printf("%-28s %7s %13s  %-12s %7s %6s %11s %9s\n", "command", "ms", "spread", "floor", "ms", "ratio",
                "pair spread", "vs start");
    for (size_t i = 0; i < cases.size(); ++i) {
        const double m = median(ours[i]), f = median(floors[i]);
        std::printf("%-28s %7.2f %6.2f-%6.2f  %-12s %7.2f %6.2f %5.2f-%5.2f %9.2f\n", cases[i].label, m,
                    quantile(ours[i], 0.25), quantile(ours[i], 0.75), floorNames[int(cases[i].floor)], f, m / f,
                    quantile(ratios[i], 0.25), quantile(ratios[i], 0.75), m / start);
    }
    return 0;
}
