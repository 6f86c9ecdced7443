#include "base/AppFolder.h"
#include "base/Prompter.h"
#include "base/WorkDir.h"
#include "data/Passwords.h"
#include "document/LibreOfficeHost.h"
#include "project/TFrmChild.h"
#include "shell/Application.h"
#include "shell/MainWindow.h"
#include "shell/Resources.h"
#include "shell/Settings.h"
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
#include <QVBoxLayout>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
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
    return path.substr(0, path.rfind('/'));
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

} // namespace

int main(int argc, char **argv)
{
    prepareEnvironment(argc, argv);
    cf::Application app(argc, argv);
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
    if (!instance.claim())
        return 0;

    cf::WidgetPrompter widgetPrompter;
    cf::setPrompter(&widgetPrompter);

    cf::runGuarded([] { cf::WorkDir::create(); });
    cf::Passwords::loadSettings(cf::AppSettings::iniPath());

    int rc = 0;
    {
        auto splash = std::make_unique<cf::TFrmSplash>();
        splash->show();
        QCoreApplication::processEvents();
        cf::runGuarded(startOffice);
        splash->waitMinimum();

        cf::TFrmMain window;
        if (args.size() > 1)
            window.setCommandLineFile(args.at(1));
        QObject::connect(&instance, &cf::SingleInstance::activationRequested, &window,
                         &cf::TFrmMain::restoreFromOtherCopy);
        splash.reset();
        window.showMaximized();
        rc = app.exec();
    }
    cf::WorkDir::remove();
    cf::setPrompter(nullptr);
    return rc;
}
