#include "shell/Application.h"

#include "base/Error.h"
#include "base/Prompter.h"
#include "records/Progress.h"

#include <exception>

namespace cf {

namespace {
const QString AppTitle = QStringLiteral("澄枫资料软件");

template <typename F>
bool catchAll(F &&f)
{
    try {
        f();
        return true;
    } catch (const Error &e) {
        reportError(e.message());
    } catch (const std::exception &e) {
        reportError(QString::fromUtf8(e.what()));
    } catch (...) {
        reportError(QStringLiteral("发生未知错误。"));
    }
    return false;
}
} // namespace

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
    InstallProgressWindow();
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    bool handled = false;
    catchAll([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

void reportError(const QString &text)
{
    // A failing message box must not turn into a second error inside the guard.
    try {
        prompter().error(text, AppTitle);
    } catch (...) {
    }
}

void runGuarded(const std::function<void()> &f)
{
    catchAll(f);
}

} // namespace cf
