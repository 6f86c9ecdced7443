// Opening and listing a large project against its floor: the same query with
// the same key and cipher settings. On generated projects of 20,000 and 100,000
// nodes (2,000 stored documents of ~100 KB each) and a library of 20,000
// templates it reports, interleaved A B A B with medians:
//   1. the in-process project (and template) tree load vs the bare query;
//   2. `chengfeng-cli tree` as a whole process vs the sqlcipher shell, and
//      the same work in a process linking QtCore and SQLCipher only (cli_floor);
//   3. the same on a project holding only its root, and the start-up alone;
//   4. heap bytes per node of the loaded tree;
//   5. tearing the loaded tree down.
// bench_treeload [--runs N] [--dir DIR]  (DIR keeps the generated files between runs)
#include "BenchCommon.h"
#include "data/Database.h"
#include "data/Inflate.h"
#include "data/Passwords.h"
#include "data/Schema.h"
#include "project/ProjectSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

using namespace cf;
using bench::median;
using bench::timeIt;

namespace {

constexpr int Documents = 2000;
constexpr int DocumentBytes = 100 * 1024;
constexpr int Templates = 20000;
const char *const TreeSql = "Select ID, PID, SID, TID, MBID, Name, Code from ZLTable Order By ID";

QByteArray pseudoDocument(int seed)
{
    QByteArray bytes(DocumentBytes, Qt::Uninitialized);
    QRandomGenerator rng {quint32(seed)};
    for (int i = 0; i < bytes.size(); i += 4) {
        const quint32 v = rng.generate();
        memcpy(bytes.data() + i, &v, std::min(4, int(bytes.size()) - i));
    }
    return bytes;
}

// Root, folders of nine groups of ten documents; Documents of them hold ~100 KB.
// Each row's TID, MBID and Code differ from its neighbours' unless asGroups,
// where a group's documents carry their group's, as the program's additions
// write them.
void makeProject(const QString &path, int nodes, bool asGroups = false)
{
    Connection db;
    bench::createDatabase(db, path, PasswordKind::Project);
    schema::createProjectTables(db);
    db.beginTransaction();
    Query q(db);
    q.setSql(QStringLiteral("INSERT INTO ZLTable VALUES(:i,:a,:b,:c,:d,:e,:f,:g,:h)"));
    int id = 0;
    auto insert = [&](int pid, int sid, const QString &name, const QByteArray *doc) {
        q.setInt(QStringLiteral("i"), ++id);
        q.setInt(QStringLiteral("a"), id - 1);
        q.setInt(QStringLiteral("b"), sid);
        q.setInt(QStringLiteral("c"), pid);
        const int key = asGroups && sid == 2 ? pid : id;
        q.setText(QStringLiteral("d"), sid >= 1 ? QStringLiteral("T%1").arg(key % 97) : QString());
        q.setText(QStringLiteral("e"), sid >= 1 ? QString::number(key % 5000) : QString());
        q.setText(QStringLiteral("f"), name);
        if (doc)
            q.setBlob(QStringLiteral("g"), *doc);
        else
            q.setNull(QStringLiteral("g"));
        q.setText(QStringLiteral("h"), sid >= 1 ? QStringLiteral("0102%1").arg(key % 90, 2, 10, QLatin1Char('0')) : QString());
        q.open();
        return id;
    };
    insert(0, -1, QStringLiteral("基准工程"), nullptr);
    const int documents = nodes > 1 ? Documents : 0;
    const int stride = std::max(1, nodes / 10 / std::max(1, documents)); // spread the large ones
    int documentsWithBytes = 0;
    const QByteArray small("small");
    while (id < nodes) {
        const int folder = insert(1, 0, QStringLiteral("第%1分部").arg(id), nullptr);
        for (int g = 0; g < 9 && id < nodes; ++g) {
            const int group = insert(folder, 1, QStringLiteral("检验批质量验收记录%1").arg(id), nullptr);
            for (int d = 0; d < 10 && id < nodes; ++d) {
                if (documentsWithBytes < documents && (id % (9 * stride)) == 0) {
                    const QByteArray doc = pseudoDocument(id);
                    insert(group, 2, QStringLiteral("%1#楼%2层").arg(id).arg(d), &doc);
                    ++documentsWithBytes;
                } else {
                    insert(group, 2, QStringLiteral("%1#楼%2层").arg(id).arg(d), &small);
                }
            }
        }
    }
    while (documentsWithBytes < documents) { // top up if the pattern fell short
        const QByteArray doc = pseudoDocument(id);
        insert(1, 2, QStringLiteral("补充%1").arg(id), &doc);
        ++documentsWithBytes;
    }
    db.commit();
}

void makeLibrary(const QString &path)
{
    Connection db;
    bench::createDatabase(db, path, PasswordKind::Library);
    schema::createLibraryTables(db);
    db.beginTransaction();
    Query q(db);
    q.setSql(QStringLiteral("INSERT INTO Templet VALUES(:i,:p,:n,:s,:t,:c,:g)"));
    const QByteArray stream = deflateBytes(pseudoDocument(7).left(8 * 1024) + QByteArray(24 * 1024, 'x'));
    int folder = 0;
    for (int id = 1; id <= Templates; ++id) {
        const bool isFolder = id % 20 == 1;
        q.setInt(QStringLiteral("i"), id);
        q.setInt(QStringLiteral("p"), isFolder ? 0 : folder);
        q.setText(QStringLiteral("n"), QStringLiteral("模板%1").arg(id));
        q.setInt(QStringLiteral("s"), isFolder ? 0 : 1);
        q.setText(QStringLiteral("t"), isFolder ? QString() : QStringLiteral("T%1").arg(id));
        q.setText(QStringLiteral("c"), isFolder ? QString() : QStringLiteral("010%1").arg(id % 1000, 3, 10, QLatin1Char('0')));
        if (isFolder) {
            q.setNull(QStringLiteral("g"));
            folder = id;
        } else {
            q.setBlob(QStringLiteral("g"), stream);
        }
        q.open();
    }
    db.commit();
}

// The floor: step the same query and touch every column's text.
double bareQuery(const QString &path, PasswordKind kind, const char *sql)
{
    QElapsedTimer t;
    t.start();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const QByteArray key = Passwords::password(kind);
    sqlite3_key(db, key.constData(), int(key.size()));
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    size_t bytes = 0;
    int rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            sqlite3_column_text(stmt, c);
            bytes += size_t(sqlite3_column_bytes(stmt, c));
        }
        ++rows;
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (rows == 0 || bytes == 0)
        std::fprintf(stderr, "bare query read nothing\n");
    return ms;
}

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2) : QString();
}

size_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// One whole process, output thrown away; input is written to its standard
// input. Wall-clock time, and the CPU time it used (steadier on a busy machine).
struct ProcessTime
{
    double wall, cpu;
    double faults = 0; // minor page faults: the memory a run touches first
};

ProcessTime runProcess(const QString &program, const QStringList &args, const QByteArray &input, bool mayFail = false)
{
    std::vector<QByteArray> storage {QFile::encodeName(program)};
    for (const QString &a : args)
        storage.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int in[2];
    if (pipe(in) != 0)
        return {0, 0, 0};
    QElapsedTimer t;
    t.start();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        if (mayFail) // its usage message is expected
            dup2(null, 2);
        close(in[0]);
        close(in[1]);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(in[0]);
    if (!input.isEmpty() && write(in[1], input.constData(), size_t(input.size())) != input.size())
        std::fprintf(stderr, "short write to %s\n", qPrintable(program));
    close(in[1]);
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    const double wall = double(t.nsecsElapsed()) / 1e6;
    if (!mayFail && (!WIFEXITED(status) || WEXITSTATUS(status) != 0))
        std::fprintf(stderr, "%s failed (%d)\n", qPrintable(program), status);
    auto ms = [](const timeval &v) { return double(v.tv_sec) * 1e3 + double(v.tv_usec) / 1e3; };
    return {wall, ms(usage.ru_utime) + ms(usage.ru_stime), double(usage.ru_minflt)};
}

QByteArray shellScript(PasswordKind kind, const char *sql)
{
    // The passphrase goes in on standard input, never on a command line.
    QByteArray key = Passwords::password(kind);
    key.replace('\'', "''");
    return "PRAGMA key = '" + key + "';\n" + sql + ";\n";
}

struct Pair
{
    double ours, floor;
    double bestOurs = 0, bestFloor = 0; // the fastest runs: what a busy machine disturbs least
};

double best(const std::vector<double> &v)
{
    return *std::min_element(v.begin(), v.end());
}

Pair interleave(int runs, const std::function<double()> &ours, const std::function<double()> &floor)
{
    std::vector<double> a, b;
    ours(); // warm the page cache and the loader for both
    floor();
    for (int i = 0; i < runs; ++i) {
        a.push_back(ours());
        b.push_back(floor());
    }
    return {median(a), median(b), best(a), best(b)};
}

void printPair(const char *what, const Pair &p)
{
    std::printf("%-40s %8.1f ms   floor %8.1f ms   ratio %.2f", what, p.ours, p.floor, p.ours / p.floor);
    if (p.bestOurs > 0)
        std::printf("   (fastest %.1f / %.1f ms, %.2f)", p.bestOurs, p.bestFloor, p.bestOurs / p.bestFloor);
    std::printf("\n");
}

struct Loaded
{
    double bytesPerNode;
    double teardownMs;
};

// Heap of the loaded tree (connection closed, so its page cache is not counted)
// and the time to tear the session and its trees down.
Loaded loadAndTearDown(const QString &path, int runs)
{
    std::vector<double> bytes, teardown;
    for (int i = 0; i < runs; ++i) {
        malloc_trim(0);
        const size_t before = heapInUse();
        auto s = std::make_unique<ProjectSession>();
        s->project().open(path, ProjectFile::Access::Read);
        s->loadProjectTree();
        s->project().close();
        const size_t nodes = s->projectModel().tree().size();
        bytes.push_back(double(heapInUse() - before) / double(nodes));
        teardown.push_back(timeIt([&] { s.reset(); }));
    }
    return {median(bytes), median(teardown)};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    int runs = 7;
    QString dirPath;
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args[i + 1].toInt());
        if (args[i] == QLatin1String("--dir"))
            dirPath = args[i + 1];
    }
    QTemporaryDir temp;
    const QDir dir(dirPath.isEmpty() ? temp.path() : dirPath);
    dir.mkpath(QStringLiteral("."));
    const QString p20 = dir.filePath(QStringLiteral("bench20k.GZL"));
    const QString p100 = dir.filePath(QStringLiteral("bench100k.GZL"));
    const QString p20groups = dir.filePath(QStringLiteral("bench20k-groups.GZL"));
    const QString empty = dir.filePath(QStringLiteral("empty.GZL"));
    const QString library = dir.filePath(QStringLiteral("bench.GMB"));
    const double genMs = timeIt([&] {
        if (!QFileInfo::exists(p20))
            makeProject(p20, 20000);
        if (!QFileInfo::exists(p100))
            makeProject(p100, 100000);
        if (!QFileInfo::exists(p20groups))
            makeProject(p20groups, 20000, true);
        if (!QFileInfo::exists(empty))
            makeProject(empty, 1);
        if (!QFileInfo::exists(library))
            makeLibrary(library);
    });
    std::printf("projects of 20,000 and 100,000 nodes (%d documents of %d KB each; %.0f MB, %.0f MB), a root-only project"
                " and %d templates, ready in %.0f ms; %d runs\n",
                Documents, DocumentBytes / 1024, double(QFileInfo(p20).size()) / 1e6,
                double(QFileInfo(p100).size()) / 1e6, Templates, genMs, runs);

    std::printf("\n1. in-process tree load vs the bare query\n");
    auto loadProject = [&](const QString &path, size_t nodes) {
        return timeIt([&] {
            ProjectSession s;
            s.project().open(path, ProjectFile::Access::Read);
            s.loadProjectTree();
            if (s.projectModel().tree().size() < nodes)
                std::fprintf(stderr, "short project tree\n");
        });
    };
    printPair("project tree load, 20k", interleave(runs, [&] { return loadProject(p20, 20000); },
                                                   [&] { return bareQuery(p20, PasswordKind::Project, TreeSql); }));
    printPair("project tree load, 100k", interleave(runs, [&] { return loadProject(p100, 100000); },
                                                    [&] { return bareQuery(p100, PasswordKind::Project, TreeSql); }));
    const char *templetSql = "Select ID, ParentID, Name, SID, TypeID, Code from Templet";
    printPair("template tree load, 20k", interleave(runs, [&] {
        return timeIt([&] {
            ProjectSession s;
            s.library().open(library);
            s.loadTemplateTree();
            if (s.templateModel().tree().size() != size_t(Templates))
                std::fprintf(stderr, "short template tree\n");
        });
    }, [&] { return bareQuery(library, PasswordKind::Library, templetSql); }));

    const QString cli = QStringLiteral(CF_CLI_PATH);
    const QString shell = QStringLiteral("sqlcipher");
    const QStringList home {QStringLiteral("--home"), QStringLiteral(CF_APP_DIR)};
    const QString floorCli = QStringLiteral(CF_CLI_FLOOR_PATH);
    // Three interleaved: the CLI, the shell, and the same work linked against
    // QtCore and SQLCipher only (what loading the other libraries costs).
    auto wholeProcess = [&](const char *what, const QString &path) {
        const QByteArray script = shellScript(PasswordKind::Project, TreeSql);
        const QStringList cliArgs = home + QStringList {QStringLiteral("tree"), path};
        const QStringList shellArgs {QStringLiteral("-batch"), path};
        std::vector<ProcessTime> a, b, c;
        runProcess(cli, cliArgs, {}), runProcess(shell, shellArgs, script), runProcess(floorCli, {path}, {});
        for (int i = 0; i < runs; ++i) {
            a.push_back(runProcess(cli, cliArgs, {}));
            b.push_back(runProcess(shell, shellArgs, script));
            c.push_back(runProcess(floorCli, {path}, {}));
        }
        auto med = [](const std::vector<ProcessTime> &v, double ProcessTime::*field) {
            std::vector<double> x;
            for (const ProcessTime &p : v)
                x.push_back(p.*field);
            return median(x);
        };
        auto low = [](const std::vector<ProcessTime> &v, double ProcessTime::*field) {
            double m = v.front().*field;
            for (const ProcessTime &p : v)
                m = std::min(m, p.*field);
            return m;
        };
        printPair(what, {med(a, &ProcessTime::wall), med(b, &ProcessTime::wall), low(a, &ProcessTime::wall),
                         low(b, &ProcessTime::wall)});
        // The spread of the pairs: the middle half of ours / floor, run by run.
        std::vector<double> ratios;
        for (size_t i = 0; i < a.size(); ++i)
            ratios.push_back(a[i].wall / b[i].wall);
        std::sort(ratios.begin(), ratios.end());
        std::printf("  %-38s %.2f-%.2f (middle half of %zu pairs)\n", "pair ratios", ratios[ratios.size() / 4],
                    ratios[std::min(ratios.size() - 1, ratios.size() * 3 / 4)], ratios.size());
        printPair("  CPU time", {med(a, &ProcessTime::cpu), med(b, &ProcessTime::cpu), low(a, &ProcessTime::cpu),
                                 low(b, &ProcessTime::cpu)});
        std::printf("  %-38s %8.1f ms   (wall; CPU %.1f ms, ratio %.2f)\n", "base+data+project only",
                    med(c, &ProcessTime::wall), med(c, &ProcessTime::cpu),
                    med(c, &ProcessTime::cpu) / med(b, &ProcessTime::cpu));
        std::printf("  %-38s %8.0f   floor %8.0f   base+data+project only %.0f\n", "page faults",
                    med(a, &ProcessTime::faults), med(b, &ProcessTime::faults), med(c, &ProcessTime::faults));
    };
    std::printf("\n2. chengfeng-cli tree, whole process, vs the sqlcipher shell (the same key, the same query)\n"
                "   load average %s\n", qPrintable(loadAverage()));
    wholeProcess("chengfeng-cli tree, 20k", p20);
    wholeProcess("20k, documents as their groups", p20groups);
    wholeProcess("chengfeng-cli tree, 100k", p100);
    std::printf("\n3. the same on a project holding only its root\n");
    wholeProcess("chengfeng-cli tree, root only", empty);

    // Start-up alone: the CLI stops at its usage message, the lean process at
    // its missing argument; the difference is what the other libraries cost.
    std::printf("\n   start-up alone: chengfeng-cli tree (no project) vs the same linked against QtCore and SQLCipher only\n");
    printPair("start-up", interleave(runs, [&] { return runProcess(cli, home + QStringList {QStringLiteral("tree")}, {}, true).wall; },
                                     [&] { return runProcess(floorCli, {}, {}, true).wall; }));

    std::printf("\n4./5. memory of the loaded tree and its tear-down\n");
    for (const auto &[name, path] : {std::pair {"20k", p20}, std::pair {"100k", p100}}) {
        const Loaded l = loadAndTearDown(path, runs);
        std::printf("%-5s %6.0f B/node   tear-down %6.2f ms\n", name, l.bytesPerNode, l.teardownMs);
    }
    return 0;
}
