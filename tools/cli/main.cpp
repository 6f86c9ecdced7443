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
#include "project/Resources.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string_view>

using namespace cf;

namespace {
// Standard error is for the tool's own messages: Qt's and the office's chatter
// is shown only when asked for.
void quietHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg || qEnvironmentVariableIsSet("CHENGFENG_DEBUG"))
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

// The reading commands need no GUI application object: without one the
// process starts without the platform plugin and its font set-up.
bool isReadingCommand(int argc, char **argv)
{
    static const std::string_view plain[] = {"tree", "templates", "codes", "dump", "find", "check"};
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--home") {
            ++i;
            continue;
        }
        if (arg.starts_with("--home="))
            continue;
        return std::find(std::begin(plain), std::end(plain), arg) != std::end(plain);
    }
    return false;
}

void printUsage()
{
    cli::printLine(QStringLiteral("用法：chengfeng-cli [--home DIR] COMMAND [ARGS]\n\n命令："));
    for (const cli::Command &c : cli::commands())
        cli::printLine(QStringLiteral("  %1 %2\n      %3").arg(c.name, c.usage, c.summary));
    cli::printLine(QStringLiteral("\n每个命令都有 --help。"));
}
} // namespace

int main(int argc, char **argv)
{
    // A file that reaches the size limit is a failed write to report, not the end of the process.
    std::signal(SIGXFSZ, SIG_IGN);
    qInstallMessageHandler(quietHandler);
    // Commands that drive the office need a GUI application object even when hidden.
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsSet("CHENGFENG_CLI_PLATFORM")
                                   ? qgetenv("CHENGFENG_CLI_PLATFORM") : QByteArray("offscreen"));
    const bool reading = isReadingCommand(argc, argv);
    const std::unique_ptr<QCoreApplication> app = reading ? std::make_unique<QCoreApplication>(argc, argv)
                                                          : std::make_unique<QApplication>(argc, argv);
    installQtTranslations();
    QCoreApplication::setApplicationName(QStringLiteral("chengfeng"));
    initResources();
    SetProgressWindowEnabled(false);
    QStringList args = QCoreApplication::arguments();
    try {
        AppFolder::init(args);
        // The same settings file the program reads.
        Passwords::loadSettings(AppSettings::iniPath());
        AppSettings::current().load(AppSettings::iniPath());
        setProtectionPassword(AppSettings::current().ProtectPassword);
    } catch (const Error &e) {
        std::fprintf(stderr, "chengfeng-cli: %s\n", e.message().toLocal8Bit().constData());
        return 2;
    }
    // Working files of this run in a private folder of its own: the program
    // removes its CFTemp folder when it exits, which must not take a running
    // command's files with it.
    // Named with the process id: what killed runs left (plain copies of
    // encrypted documents among it) goes at the next start, of any command.
    WorkDir::removeLeftovers();
    QTemporaryDir work(QDir::tempPath() + QLatin1Char('/') + WorkDir::CliFolderPrefix
                       + QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-XXXXXX"));
    if (work.isValid())
        WorkDir::setPath(work.path());
    args.removeFirst();
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")
        || args.first() == QLatin1String("help")) {
        printUsage();
        return args.isEmpty() ? 2 : 0;
    }
    const QString name = args.takeFirst();
    for (const cli::Command &c : cli::commands()) {
        if (c.name != name)
            continue;
        if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
            cli::printLine(QStringLiteral("用法：chengfeng-cli %1 %2\n\n%3\n%4").arg(c.name, c.usage, c.summary, c.help));
            return 0;
        }
        try {
            return c.run(args);
        } catch (const Error &e) {
            std::fprintf(stderr, "chengfeng-cli %s: %s\n", name.toLocal8Bit().constData(),
                         e.message().toLocal8Bit().constData());
            return 1;
        } catch (const std::exception &e) {
            std::fprintf(stderr, "chengfeng-cli %s: %s\n", name.toLocal8Bit().constData(), e.what());
            return 1;
        }
    }
    std::fprintf(stderr, "chengfeng-cli: 未知命令 %s（chengfeng-cli --help 列出所有命令）\n", name.toLocal8Bit().constData());
    return 2;
}
