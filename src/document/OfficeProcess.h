#pragma once

#include "base/Error.h"

#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QTimer>

#include <memory>

namespace cf {

// The office as a supervised child process: soffice.bin with a private profile
// and a pipe of its own, reached over a UNO bridge. start() returns at once; the
// connection is made by a timer on the Qt thread, so nothing blocks the window.
// A dead office (process exit or disposed bridge) is reported by lost() and
// started again; ready() follows when the new one answers.
class OfficeProcess : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        // Folder of the private office profile. Empty: the user's configuration
        // folder (QStandardPaths::AppConfigLocation) + "/office-profile".
        QString profileDir;
        // No display at all: --headless, documents only hidden.
        bool headless = true;
        // The scale of the office's own interface (its dialogs) when it shows
        // windows; 0: the device pixel ratio of the primary screen at each launch.
        qreal interfaceScale = 0;
        // Upper bound for one start, from launch to a working bridge.
        int startTimeoutMs = 60000;
        // Upper bound for one call into the office (see CallGuard).
        int callTimeoutMs = 60000;
        // Used by one run only, document after document: it may be started
        // anew between documents (see renew) to give back what it keeps of them.
        bool renewable = false;
    };

    // Put around every call into the office. A call that has not returned
    // after callTimeoutMs means a hung office: it is killed, which makes the
    // call fail at once, and started again. Nests; only the outermost counts.
    class CallGuard
    {
    public:
        explicit CallGuard(OfficeProcess *office);
        ~CallGuard();
        CallGuard(const CallGuard &) = delete;
        CallGuard &operator=(const CallGuard &) = delete;
        // True when this call was ended by the time limit.
        bool timedOut() const;

    private:
        OfficeProcess *m_office;
        bool m_outermost;
    };

    explicit OfficeProcess(const Options &options, QObject *parent = nullptr);
    ~OfficeProcess() override;

    // Launches the office unless it runs or is starting. Returns at once.
    void start();
    // Runs the start to its end for at most ms milliseconds without an event
    // loop; true when the office is connected.
    bool waitUntilReady(int ms);
    bool isReady() const { return m_state == State::Ready; }
    bool isHeadless() const { return m_options.headless; }
    // The scale the running office draws its interface and pages at (1 when headless).
    qreal interfaceScale() const { return m_interfaceScale; }
    // Why the last start failed (empty while none did).
    QString errorString() const { return m_error; }
    qint64 processId() const;
    // False once the process has ended; notices an exit not yet delivered.
    bool isAlive();
    // A round trip over the bridge; false (and the office restarted) when it is broken.
    bool probe();
    QString profileDir() const { return m_profileDir; }

    // Valid while isReady(); throw cf::Error otherwise.
    css::uno::Reference<css::uno::XComponentContext> context() const;
    css::uno::Reference<css::frame::XDesktop2> desktop() const;

    // Called by users of the bridge when a call failed with a disposed bridge:
    // the office is treated as dead and started again.
    void connectionLost();

    // Ends the office the way it cleans up after itself and starts it again,
    // waiting for it: the memory it keeps of documents long closed goes with
    // it. No loss is signalled. Only for a renewable office, between
    // documents. False, with errorString(), when it does not come back.
    bool isRenewable() const { return m_options.renewable; }
    bool renew();

    // Loads from hidden and stores it as to, the filter taken from to's suffix
    // (.doc Word 97, .docx Word 2007, .odt, .fodt, .rtf, .pdf). For tools and tests.
    void convert(const QString &from, const QString &to);

    // The user-readable text for "the office is not there".
    static QString notRunningMessage();

signals:
    void ready();
    void lost();
    void failed(const QString &message);

private slots:
    void poll();
    void onFinished(int exitCode, QProcess::ExitStatus status);
    void onBridgeDisposed();

private:
    enum class State { Idle, Starting, Ready, Failed };
    struct Bridge;
    struct Watchdog;

    void launch();
    bool tryConnect();
    void dropBridge();
    void stopProcess();
    // Asks the office to end the way it cleans up after itself, and waits for it.
    void endThroughDesktop();
    void fail(const QString &message);

    Options m_options;
    QString m_profileDir;
    QString m_tempFolder; // the office's TMPDIR
    bool m_tempFolderOwn = false;
    QString officeTempFolder();
    QString m_pipeName;
    qreal m_interfaceScale = 1;
    State m_state = State::Idle;
    QString m_error;
    QProcess *m_process = nullptr;
    QTimer m_pollTimer;
    QElapsedTimer m_startClock;
    int m_launchesThisStart = 0;
    QList<qint64> m_recentLosses; // msecs since epoch, to stop a crash loop
    std::unique_ptr<Bridge> m_bridge;
    std::unique_ptr<Watchdog> m_watchdog;
};

// What a failed call says when the office, not the document, is at fault.
struct OfficeCallMessages
{
    QString lost = QStringLiteral("文字处理程序意外退出，正在重新启动，请稍后再试。");
    // The watchdog ended it: the document (a huge value, a damaged file) is the cause, so trying again will not help.
    QString hung = QStringLiteral("文档无法处理：文字处理程序处理它的时间过长（内容过长或文档已损坏），已被结束。");
};

// Runs f against the office under a CallGuard and turns its failures into
// cf::Error: what failed, or the office's own end (hung, lost). A broken
// bridge hands the office to its supervisor, which starts it again; a healthy
// office is never ended for one object that was closed.
template<typename F>
auto officeCall(OfficeProcess *office, const QString &what, F &&f, const OfficeCallMessages &messages = {})
    -> decltype(f())
{
    OfficeProcess::CallGuard guard(office);
    try {
        return f();
    } catch (const css::lang::DisposedException &) {
        if (guard.timedOut())
            throw Error(messages.hung);
        // Either the bridge died or only the object we held was closed.
        if (!office->probe())
            throw Error(messages.lost);
        throw Error(what + QStringLiteral("：文档已被关闭。"));
    } catch (const css::uno::Exception &) {
        if (guard.timedOut())
            throw Error(messages.hung);
        if (!office->isAlive())
            throw Error(messages.lost);
        // The office's own message is English and names its internals: not shown.
        throw Error(what);
    }
}

} // namespace cf
