#include "Cli.h"

#include "base/AppFolder.h"
#include "base/Error.h"
#include "base/FileSystem.h"
#include "base/Progress.h"
#include "base/Settings.h"
#include "base/Translations.h"
#include "base/WorkDir.h"
#include "data/Passwords.h"
#include "project/DocumentCycle.h"
#ifdef CF_CLI_OFFICE_PART
#include "project/Resources.h"

#include <QApplication>
#endif

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace cf;

namespace {
// Standard error is for the tool's own messages: Qt's and the office's chatter
// is shown only when asked for.
void quietHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg || qEnvironmentVariableIsSet("CHENGFENG_DEBUG"))
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

// The tool is two programs: chengfeng-cli holds the commands that need neither
// the office nor widgets and starts as a small program does; the others live
// in chengfeng-cli-office, in the package's private folder, which is handed
// each of their runs whole.
#ifdef CF_CLI_OFFICE_PART
// The folder of the program the user started, where the application folder is found.
QString userProgramDir()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/" CF_CLI_PROGRAM_DIR));
}

// C++ source registering this part's commands by name, usage and help, for the
// first part's command list (written at build time).
bool writeCommandTable(const char *path)
{
    const auto literal = [](const QString &text) {
        QByteArray out = "\"";
        for (const unsigned char c : text.toUtf8()) {
            if (c == '\\' || c == '"')
                out += '\\', out += char(c);
            else if (c == '\n')
                out += "\\n";
            else if (c >= 0x20 && c < 0x7f)
                out += char(c);
            else
                out += '\\', out += QByteArray::number(c, 8).rightJustified(3, '0');
        }
        return out + '"';
    };
    std::FILE *out = std::fopen(path, "w");
    if (!out)
        return false;
    std::fprintf(out, "// Written by chengfeng-cli-office at build time: the commands it holds.\n"
                 "#include \"Cli.h\"\n\nnamespace cf::cli {\nnamespace {\n");
    int n = 0;
    for (const cli::Command &c : cli::commands())
        if (!c.hidden)
            std::fprintf(out, "const Registrar r%d({QString::fromUtf8(%s), QString::fromUtf8(%s), QString::fromUtf8(%s),\n"
                         "                    QString::fromUtf8(%s), {}}, %s);\n",
                         n++, literal(c.name).constData(), literal(c.usage).constData(), literal(c.summary).constData(),
                         literal(c.help).constData(), literal(cli::commandFile(c.name)).constData());
    std::fprintf(out, "} // namespace\n} // namespace cf::cli\n");
    return std::fclose(out) == 0;
}
#else
// Hands the run to the part that holds its command, with the same arguments
// and streams; returns only when that part cannot be started.
int handOver(char **argv)
{
    const QByteArray other = QFile::encodeName(cli::officeProgram());
    std::fflush(stdout);
    execv(other.constData(), argv);
    const int error = errno;
    std::fprintf(stderr, "chengfeng-cli: 无法启动 %s：%s\n", other.constData(),
                 fs::systemErrorText(error).toLocal8Bit().constData());
    return cli::ExitFailed;
}
#endif

const QString ProgramUsage = QStringLiteral("用法：chengfeng-cli [--home DIR] COMMAND [ARGS]\n"
                                           "      chengfeng-cli --version | --help");

void printUsage()
{
    cli::printLine(ProgramUsage + QStringLiteral("\n\n命令："));
    for (const cli::Command &c : cli::commands())
        if (!c.hidden)
            cli::printLine(QStringLiteral("  %1 %2\n      %3").arg(c.name, c.usage, c.summary));
    cli::printLine(QStringLiteral(
        "\n选项：\n"
        "  --home DIR   另用一个应用程序文件夹（也可用环境变量 CHENGFENG_HOME）\n"
        "  --version    显示版本\n"
        "  -h, --help   显示本帮助；COMMAND --help 显示该命令的帮助\n"
        "\n"
        "每个命令的选项可放在参数之间；-- 之后的参数都不作选项（名称以 - 开头时用）。\n"
        "文件参数为 - 时表示标准输入或标准输出（dump、export、put、import、--names）。\n"
        "表格目录（.GMC）等文字文件：是有效的 UTF-8（可带 BOM）时按 UTF-8 读，否则按 GBK 读。\n"
        "模板库参数可以是路径，也可以是应用程序或用户“模板库”文件夹中的名称。\n"
        "列表命令的 --json 输出一个 JSON 数组，键为英文，各命令的 --help 列出。\n"
        "\n"
        "退出状态（每个命令相同）：\n"
        "  0  成功\n"
        "  1  操作失败（原因写到标准错误）\n"
        "  2  命令行有误（未知的命令或选项、缺少取值、参数个数不对）\n"
        "读输出的一方先关闭管道时安静地结束（与被 SIGPIPE 结束相同，状态 141）。"));
}

void printCommandHelp(const cli::Command &c)
{
    cli::printLine(QStringLiteral("用法：chengfeng-cli %1 %2\n\n%3\n%4\n\n"
                                  "-h、--help 显示本帮助；-- 之后的参数都不作选项。\n"
                                  "退出状态：0 成功，1 操作失败，2 命令行有误。")
                       .arg(c.name, c.usage, c.summary, c.help));
}

int usageError(const QString &message)
{
    std::fprintf(stderr, "chengfeng-cli: %s\n", message.toLocal8Bit().constData());
    return cli::ExitUsage;
}

// Ctrl+C, a terminal closed or a kill: the run's working folder (plain copies
// of encrypted documents, rendered pages with signatures) goes with it, then
// the process ends by the same signal as before. The handler only writes the
// signal to a pipe; a thread of its own does the removing, since the main
// thread may be inside the office for a long time. The office's own folder
// goes too.
int stopPipe[2] = {-1, -1};

void onStopSignal(int sig)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(sig);
    [[maybe_unused]] const ssize_t n = ::write(stopPipe[1], &byte, 1);
    errno = saved;
}

// Whether pid still runs: not gone, and not a zombie waiting to be reaped.
bool stillRunning(int pid)
{
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
    FILE *f = std::fopen(path, "r");
    if (!f)
        return false;
    char line[512] = {};
    const size_t n = std::fread(line, 1, sizeof line - 1, f);
    std::fclose(f);
    // The state follows the name, which is in parentheses and may hold any character.
    const char *close = std::strrchr(line, ')');
    if (n == 0 || !close || close[1] != ' ')
        return false;
    return close[2] != 'Z' && close[2] != 'X';
}

void removeWorkOnStop()
{
    if (::pipe2(stopPipe, O_CLOEXEC) != 0)
        return;
    std::thread([] {
        unsigned char sig = 0;
        while (::read(stopPipe[0], &sig, 1) < 0 && errno == EINTR) {
        }
        if (sig == 0)
            return;
        // The office first, so that nothing writes into what is removed.
        std::vector<int> killed;
        for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile children(QStringLiteral("/proc/self/task/%1/children").arg(task));
            if (children.open(QIODevice::ReadOnly))
                for (const QByteArray &child : children.readAll().split(' '))
                    if (const int pid = child.trimmed().toInt(); pid > 0 && ::kill(pid, SIGKILL) == 0)
                        killed.push_back(pid);
        }
        // A kill is only delivered when the process next runs: on a busy
        // machine the office may still write for a moment. Wait (bounded)
        // until each is gone or a zombie.
        for (const int pid : killed)
            for (int i = 0; i < 500 && stillRunning(pid); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const QString work = WorkDir::path();
        if (!work.isEmpty())
            QDir(work).removeRecursively();
        try {
            const QDir recovery(WorkDir::recoveryFolder());
            const QString own = QStringLiteral("office-tmp-%1-*").arg(QCoreApplication::applicationPid());
            for (const QString &name : recovery.entryList({own}, QDir::Dirs | QDir::Hidden))
                QDir(recovery.filePath(name)).removeRecursively();
        } catch (const Error &) {
        }
        std::signal(sig, SIG_DFL);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, sig);
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        ::kill(::getpid(), sig);
        std::_Exit(128 + sig);
    }).detach();
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaction(sig, &action, nullptr);
}

// The run's private working folder (mode 0700), removed with what is in it at
// the end. mkdtemp rather than QTemporaryDir: the first random name Qt makes
// costs a tenth of a small command's whole start on some processors.
struct RunFolder
{
    explicit RunFolder(const QString &pattern)
    {
        QByteArray name = QFile::encodeName(pattern);
        if (::mkdtemp(name.data()))
            path = QFile::decodeName(name);
    }
    ~RunFolder()
    {
        // Most commands leave it empty: one rmdir then.
        if (!path.isEmpty() && ::rmdir(QFile::encodeName(path).constData()) != 0)
            QDir(path).removeRecursively();
    }
    RunFolder(const RunFolder &) = delete;
    RunFolder &operator=(const RunFolder &) = delete;
    QString path;
};

// The end of a run: what could not be written to standard output is a failure,
// except a reader that has gone, which ends the run quietly.
int finish(int code)
{
    const int error = cli::outputError();
    if (error == EPIPE)
        return 128 + SIGPIPE;
    if (error) {
        std::fprintf(stderr, "chengfeng-cli: 写入标准输出失败：%s\n", fs::systemErrorText(error).toLocal8Bit().constData());
        return cli::ExitFailed;
    }
    return code;
}
} // namespace

int main(int argc, char **argv)
{
    // A file that reaches the size limit is a failed write to report, not the end of the process.
    std::signal(SIGXFSZ, SIG_IGN);
    qInstallMessageHandler(quietHandler);
#ifdef CF_CLI_OFFICE_PART
    if (argc == 3 && std::strcmp(argv[1], "--command-table") == 0)
        return writeCommandTable(argv[2]) ? 0 : 1;
    // Commands that drive the office need a GUI application object even when hidden.
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsSet("CHENGFENG_CLI_PLATFORM")
                                   ? qgetenv("CHENGFENG_CLI_PLATFORM") : QByteArray("offscreen"));
    QApplication app(argc, argv);
    initResources();
#else
    // What the user gave, for the part a run is handed to.
    const std::vector<char *> given(argv, argv + argc + 1);
    QCoreApplication app(argc, argv);
#endif
    installQtTranslations();
    QCoreApplication::setApplicationName(QStringLiteral("chengfeng"));
    SetProgressWindowEnabled(false);
    QStringList args = QCoreApplication::arguments();
    // The program's own options stand before the command.
    QStringList programArgs{args.value(0)};
    args.removeFirst();
    bool help = false;
    while (!args.isEmpty() && args.first().startsWith(QLatin1Char('-'))) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--version")) {
            cli::printLine(QStringLiteral("chengfeng-cli %1").arg(QStringLiteral(CF_VERSION)));
            return finish(cli::ExitOk);
        }
        if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            help = true;
        } else if (a == QLatin1String("--home")) {
            if (args.isEmpty())
                return usageError(QStringLiteral("选项 --home 缺少取值\n") + ProgramUsage);
            programArgs << a << args.takeFirst();
        } else if (a.startsWith(QLatin1String("--home="))) {
            programArgs << a;
        } else {
            return usageError(QStringLiteral("未知选项：%1\n").arg(a) + ProgramUsage);
        }
    }
    if (help || (!args.isEmpty() && args.first() == QLatin1String("help"))) {
        printUsage();
        return finish(cli::ExitOk);
    }
    if (args.isEmpty())
        return usageError(QStringLiteral("缺少命令（chengfeng-cli --help 列出所有命令）\n") + ProgramUsage);
#ifndef CF_CLI_OFFICE_PART
    for (const cli::Command &c : cli::commands())
        if (c.name == args.first() && !c.run)
            return handOver(const_cast<char **>(given.data()));
#endif
    try {
        const bool homeGiven = programArgs.size() > 1 || qEnvironmentVariableIsSet("CHENGFENG_HOME");
        AppFolder::init(programArgs);
#ifdef CF_CLI_OFFICE_PART
        if (!homeGiven)
            AppFolder::setLocated(userProgramDir());
#endif
        // A folder given that is not there is said, not taken for an empty one.
        if (homeGiven && !QFileInfo(AppFolder::path()).isDir())
            throw Error(QStringLiteral("应用程序文件夹不存在：%1").arg(AppFolder::path()));
        // The same settings file the program reads.
        Passwords::loadSettings(AppSettings::iniPath());
        AppSettings::current().load(AppSettings::iniPath());
        setProtectionPassword(AppSettings::current().ProtectPassword);
    } catch (const Error &e) {
        std::fprintf(stderr, "chengfeng-cli: %s\n", e.message().toLocal8Bit().constData());
        return cli::ExitFailed;
    }
    // Working files of this run in a private folder of its own: the program
    // removes its CFTemp folder when it exits, which must not take a running
    // command's files with it.
    // Named with the process id: what killed runs left (plain copies of
    // encrypted documents among it) goes at the next start, of any command.
    WorkDir::removeLeftovers();
    const RunFolder work(QDir::tempPath() + QLatin1Char('/') + WorkDir::CliFolderPrefix
                         + QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-XXXXXX"));
    if (!work.path.isEmpty())
        WorkDir::setPath(work.path);
    removeWorkOnStop();
    const QString name = args.takeFirst();
    for (const cli::Command &c : cli::commands()) {
        if (c.name != name)
            continue;
        const auto failed = [&](const char *message) {
            std::fprintf(stderr, "chengfeng-cli %s: %s\n", name.toLocal8Bit().constData(), message);
        };
        try {
            const cli::ParsedArgs parsed = cli::parseArgs(c, args);
            if (parsed.help) {
                printCommandHelp(c);
                return finish(cli::ExitOk);
            }
            return finish(c.run(parsed.positional));
        } catch (const cli::OutputClosed &) {
            return finish(cli::ExitFailed);
        } catch (const cli::UsageError &e) {
            failed(e.message().toLocal8Bit().constData());
            return cli::ExitUsage;
        } catch (const Error &e) {
            failed(e.message().toLocal8Bit().constData());
            // A failed write to standard output has just been said.
            if (cli::outputError() && cli::outputError() != EPIPE)
                return cli::ExitFailed;
            return finish(cli::ExitFailed);
        } catch (const std::exception &e) {
            failed(e.what());
            return finish(cli::ExitFailed);
        }
    }
    std::fprintf(stderr, "chengfeng-cli: 未知命令 %s（chengfeng-cli --help 列出所有命令）\n", name.toLocal8Bit().constData());
    return cli::ExitUsage;
}
