#include "base/AppFolder.h"
#include "base/FileSystem.h"
#include "base/OpenWindows.h"
#include "base/Prompter.h"
#include "base/Settings.h"
#include "base/Translations.h"
#include "base/WorkDir.h"
#include "data/Passwords.h"
#include "document/LibreOfficeHost.h"
#include "project/DocumentCycle.h"
#include "project/Resources.h"
#include "project/TFrmChild.h"
#include "shell/Application.h"
#include "shell/MainWindow.h"
#include "shell/SingleInstance.h"
#include "shell/Splash.h"
#include "shell/WidgetPrompter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QFont>
#include <QIcon>
#include <QLayout>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The application folder as AppFolder will see it, worked out before Qt exists
// (fontconfig reads its environment when the first font is looked up).
std::string earlyAppFolder(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--home") == 0 && i + 1 < argc)
            return argv[i + 1];
        if (std::strncmp(argv[i], "--home=", 7) == 0)
            return argv[i] + 7;
    }
    if (const char *home = std::getenv("CHENGFENG_HOME"); home && *home)
        return home;
    char exe[4096];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return {};
    std::string path(exe, size_t(n));
    const std::string dir = path.substr(0, path.rfind('/'));
    // As AppFolder::locate: an installed program's folder is ../share/chengfeng.
    const std::string installed = dir.substr(0, dir.rfind('/')) + "/share/chengfeng";
    if (::access((dir + "/模板库").c_str(), F_OK) != 0 && ::access(installed.c_str(), F_OK) == 0)
        return installed;
    return dir;
}

// --help and --version answer without a display (the manual page is made from them).
bool answeredOption(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("用法：chengfeng [--home DIR] [工程文件.GZL]\n\n"
                        "澄枫资料软件：编制建设工程质量资料的桌面程序。\n\n"
                        "  工程文件.GZL  启动后打开的工程\n"
                        "  --home DIR    使用另一个应用程序文件夹（也可用环境变量 CHENGFENG_HOME）\n"
                        "  --help        显示本说明\n"
                        "  --version     显示版本\n");
            return true;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("chengfeng %s\n", CF_VERSION);
            return true;
        }
    }
    return false;
}

void prepareEnvironment(int argc, char **argv)
{
    const std::string folder = earlyAppFolder(argc, argv);
    if (!folder.empty() && !std::getenv("FONTCONFIG_FILE")) {
        const std::string conf = folder + "/fonts/fonts.conf";
        if (::access(conf.c_str(), R_OK) == 0)
            ::setenv("FONTCONFIG_FILE", conf.c_str(), 0);
    }
    // The embedded office window is an X11 window: Qt must speak X11 too
    // (XWayland on a Wayland session), and the office its plain X11 plugin.
    if (!std::getenv("QT_QPA_PLATFORM") && std::getenv("DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "xcb", 0);
    ::setenv("SAL_USE_VCLPLUGIN", "gen", 0);
}

// Starts the office process while the splash is up (it returns at once) and
// gives every project window a host on that office.
void startOffice()
{
    cf::LibreOfficeHost::startShared();
    cf::TFrmChild::setHostFactory([](QWidget *panel) -> std::unique_ptr<cf::DocumentHost> {
        const auto mode = QGuiApplication::platformName() == QLatin1String("xcb")
            ? cf::LibreOfficeHost::Mode::Embedded
            : cf::LibreOfficeHost::Mode::Hidden;
        auto host = std::make_unique<cf::LibreOfficeHost>(cf::LibreOfficeHost::sharedOffice(), mode);
        if (QWidget *view = host->panel()) {
            QLayout *layout = panel->layout();
            if (!layout) {
                layout = new QVBoxLayout(panel);
                layout->setContentsMargins(0, 0, 0, 0);
            }
            layout->addWidget(view);
        }
        return host;
    });
}

// SIGTERM, SIGHUP and SIGINT arrive through a socket pair so the main window
// can end the session on the event loop, storing the open document first.
int signalSockets[2] = {-1, -1};
// A signal that comes while the splash is up (the project is read by then)
// ends the session once the window is up, as it would have later.
bool windowUp = false;
bool endAsked = false;

void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalSockets[0], &c, 1);
}

void watchTerminationSignals(cf::TFrmMain &window)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalSockets) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        char c;
        [[maybe_unused]] const ssize_t n = ::read(signalSockets[1], &c, 1);
        if (!windowUp) {
            endAsked = true;
            return;
        }
        cf::runGuarded([&window] { window.endSession(); });
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(sig, &action, nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    // A file that reaches the size limit is a failed write to report, not the end of the program.
    std::signal(SIGXFSZ, SIG_IGN);
    if (answeredOption(argc, argv))
        return 0;
    prepareEnvironment(argc, argv);
    cf::Application app(argc, argv);
    // Qt's own dialogs speak the program's language.
    cf::installQtTranslations();
    QStringList args = QCoreApplication::arguments();
    cf::AppFolder::init(args);
    cf::initResources();
    // The title the desktop shows for the program: its entry's name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("chengfeng-records"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/app.svg")));
    // Every window of the program shares the main window's face and size.
    QFont face(QStringLiteral("宋体"));
    face.setPixelSize(12);
    QApplication::setFont(face);

    cf::SingleInstance instance;
    // A file opened from the file manager goes to the copy already running.
    if (!instance.claim(args.size() > 1 ? QFileInfo(args.at(1)).absoluteFilePath() : QString()))
        return 0;

    cf::WidgetPrompter widgetPrompter;
    cf::setPrompter(&widgetPrompter);

    cf::runGuarded([] {
        // Plain working copies, links and pipes that killed runs left behind.
        cf::WorkDir::removeLeftovers();
        cf::WorkDir::create();
    });
    cf::Passwords::loadSettings(cf::AppSettings::iniPath());

    int rc = 0;
    {
        auto splash = std::make_unique<cf::TFrmSplash>();
        splash->show();
        QCoreApplication::processEvents();
        cf::runGuarded(startOffice);

        cf::TFrmMain window;
        if (args.size() > 1)
            window.setCommandLineFile(args.at(1));
        // chengfeng-cli asks before it replaces a project file that a window has open.
        instance.setProjectQuery([&window](const QString &path) {
            const cf::TFrmChild *child = window.projectWindow();
            return child && cf::instance::sameFile(child->caption(), path);
        });
        watchTerminationSignals(window);
        // The project is read while the splash is up: the window then first
        // appears with its tree.
        splash->waitMinimum([&window] { cf::runGuarded([&window] { window.prepareCommandLineFile(); }); });
        QObject::connect(&instance, &cf::SingleInstance::activationRequested, &window,
                         &cf::TFrmMain::restoreFromOtherCopy);
        QObject::connect(&instance, &cf::SingleInstance::openRequested, &window, [&window](const QString &path) {
            cf::runGuarded([&window, &path] { window.openFromOtherCopy(path); });
        });
        splash.reset();
        if (!window.showAsLastTime()) {
            // Without a window manager (a bare X server) maximising alone does nothing.
            window.setGeometry(window.screen()->availableGeometry());
            window.showMaximized();
        }
        windowUp = true;
        if (endAsked)
            QTimer::singleShot(0, &window, [&window] { cf::runGuarded([&window] { window.endSession(); }); });
        // Edits a crash kept from being stored are offered back once the window is up.
        QTimer::singleShot(0, &window, [] { cf::runGuarded(&cf::DocumentCycle::offerRecoveryCopies); });
        rc = app.exec();
        instance.setProjectQuery({});
    }
    cf::LibreOfficeHost::endShared();
    cf::WorkDir::remove();
    cf::setPrompter(nullptr);
    return rc;
}
