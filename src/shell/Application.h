#pragma once

#include <QApplication>
#include <functional>

namespace cf {

// The application object: every event handler runs inside one guard, so an
// error thrown by any command ends that command with the general error report
// and never crosses the event loop.
class Application : public QApplication
{
    Q_OBJECT
public:
    Application(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};

// The general error report: a message box with the error's text.
void reportError(const QString &text);

// Runs f; an error it throws is reported instead of propagated. For work
// started outside an event handler (start-up steps, direct callbacks).
void runGuarded(const std::function<void()> &f);

// Wraps f for QTimer::singleShot, queued invokeMethod and signal connections.
template <typename F>
auto guarded(F f)
{
    return [f = std::move(f)]() mutable { runGuarded(f); };
}

} // namespace cf
