// The start-up of chengfeng-cli's reading commands against a process linking
// QtCore and SQLCipher only (cli_floor), run interleaved A B A B with medians.
// Each command runs on a small project made by the tool itself, on the build's
// application folder; the floor is cli_floor listing the same project's tree
// (the work `tree` does) and, for the start-up alone, cli_floor without an
// argument (it stops at once, as `--version` does).
// bench_clistart [--runs N] [--cli PROGRAM]  (another build's chengfeng-cli, for a before and after)
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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

struct Case
{
    const char *label;
    QStringList args;
    bool fails = false; // the start-up and the opening are what is timed, not the answer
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

    const std::vector<Case> cases {
        {"--version", {QStringLiteral("--version")}},
        {"--help", {QStringLiteral("--help")}},
        {"tree PROJECT", home + QStringList {QStringLiteral("tree"), project}},
        {"tree PROJECT --json", home + QStringList {QStringLiteral("tree"), project, QStringLiteral("--json")}},
        {"templates LIBRARY", home + QStringList {QStringLiteral("templates"), library}},
        {"codes LIBRARY", home + QStringList {QStringLiteral("codes"), library}},
        {"dump PROJECT 1 - (a folder)", home + QStringList {QStringLiteral("dump"), project, QStringLiteral("1"), QStringLiteral("-")}, true},
        {"info PROJECT", home + QStringList {QStringLiteral("info"), project}},
        {"find PROJECT 工程", home + QStringList {QStringLiteral("find"), project, QStringLiteral("工程")}},
        {"check PROJECT", home + QStringList {QStringLiteral("check"), project}},
        {"clauses TWK.GDB 1", home + QStringList {QStringLiteral("clauses"), appDir + QStringLiteral("/模板库/TWK.GDB"), QStringLiteral("1")}},
        {"phrases PYK.GDB", home + QStringList {QStringLiteral("phrases"), appDir + QStringLiteral("/模板库/PYK.GDB")}},
        {"symbols", home + QStringList {QStringLiteral("symbols")}},
        {"settings", home + QStringList {QStringLiteral("settings")}},
        {"settings KEY (none)", home + QStringList {QStringLiteral("settings"), QStringLiteral("RefreshInfo")}, true},
        {"recovery", home + QStringList {QStringLiteral("recovery")}},
        {"env --no-office", home + QStringList {QStringLiteral("env"), QStringLiteral("--no-office")}},
        {"tree --help", {QStringLiteral("tree"), QStringLiteral("--help")}},
    };

    // Warm the page cache and the loader for all.
    for (const Case &c : cases)
        runProcess(cli, c.args, true);
    runProcess(floor, {}, true);
    runProcess(floor, {project});

    std::vector<std::vector<double>> ours(cases.size());
    std::vector<double> startFloor, treeFloor;
    for (int r = 0; r < runs; ++r) {
        for (size_t i = 0; i < cases.size(); ++i) {
            ours[i].push_back(runProcess(cli, cases[i].args, cases[i].fails));
            if (i % 2 == 0)
                startFloor.push_back(runProcess(floor, {}, true));
            else
                treeFloor.push_back(runProcess(floor, {project}));
        }
    }
    const double start = median(startFloor);
    const double tree = median(treeFloor);
    std::printf("%s: the reading commands vs cli_floor (QtCore + SQLCipher only), %d runs interleaved, medians\n"
                "floor: start-up alone %.2f ms (fastest %.2f), listing the project's tree %.2f ms (fastest %.2f)\n\n",
                qPrintable(cli), runs, start, *std::min_element(startFloor.begin(), startFloor.end()), tree,
                *std::min_element(treeFloor.begin(), treeFloor.end()));
    std::printf("%-28s %9s %9s %14s %14s\n", "command", "ms", "fastest", "vs start-up", "vs tree floor");
    for (size_t i = 0; i < cases.size(); ++i) {
        const double m = median(ours[i]);
        std::printf("%-28s %9.2f %9.2f %14.2f %14.2f\n", cases[i].label, m,
                    *std::min_element(ours[i].begin(), ours[i].end()), m / start, m / tree);
    }
    return 0;
}
