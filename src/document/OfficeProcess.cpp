#include "document/OfficeProcess.h"

#include "base/AppFolder.h"
#include "base/Error.h"
#include "base/WorkDir.h"
#include "document/OfficeProfile.h"
#include "document/UnoSupport.h"
#include "document/ViewZoom.h"

#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/bridge/XBridgeFactory2.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/connection/XConnection.hpp>
#include <com/sun/star/connection/XConnector.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XEventListener.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <cppuhelper/implbase1.hxx>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <signal.h>
#include <sys/prctl.h>

#ifndef CF_OFFICE_PROGRAM_DIR
#define CF_OFFICE_PROGRAM_DIR "/usr/lib/libreoffice/program"
#endif

namespace cf {

using namespace cf::uno;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace {

constexpr int PollIntervalMs = 50;
// A first start on a fresh profile ends with this code and expects a second start.
constexpr int RestartExitCode = 81;
constexpr int MaxLaunchesPerStart = 4;
constexpr int MaxLossesPerMinute = 3;
constexpr int EndTimeoutMs = 5000;

QString officeProgramDir()
{
    return QString::fromLocal8Bit(qgetenv("CHENGFENG_OFFICE_DIR")).isEmpty()
        ? QStringLiteral(CF_OFFICE_PROGRAM_DIR)
        : QString::fromLocal8Bit(qgetenv("CHENGFENG_OFFICE_DIR"));
}

// The client side of the bridge. Created once and kept for the life of the
// process: the bridge and every proxy depend on it.
Reference<css::uno::XComponentContext> localContext()
{
    static Reference<css::uno::XComponentContext> ctx = [] {
        // Without it the bootstrap cannot find the type libraries and the
        // desktop cannot be created.
        if (qEnvironmentVariableIsEmpty("URE_BOOTSTRAP")) {
            const QString rc = officeProgramDir() + QStringLiteral("/fundamentalrc");
            qputenv("URE_BOOTSTRAP", QByteArray("vnd.sun.star.pathname:") + rc.toLocal8Bit());
        }
        return ::cppu::defaultBootstrap_InitialComponentContext();
    }();
    return ctx;
}

// Tells the owner, on its own thread, that the bridge went away.
class BridgeListener : public ::cppu::WeakImplHelper1<css::lang::XEventListener>
{
public:
    explicit BridgeListener(OfficeProcess *owner)
        : m_owner(owner)
    {
    }
    void detach()
    {
        std::lock_guard lock(m_mutex);
        m_owner = nullptr;
    }
    void SAL_CALL disposing(const css::lang::EventObject &) override
    {
        std::lock_guard lock(m_mutex);
        if (m_owner)
            QMetaObject::invokeMethod(m_owner.data(), "onBridgeDisposed", Qt::QueuedConnection);
    }

private:
    std::mutex m_mutex;
    QPointer<OfficeProcess> m_owner;
};

QString filterForSuffix(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("doc"))
        return QStringLiteral("MS Word 97");
    if (suffix == QLatin1String("docx"))
        return QStringLiteral("MS Word 2007 XML");
    if (suffix == QLatin1String("odt"))
        return QStringLiteral("writer8");
    if (suffix == QLatin1String("fodt"))
        return QStringLiteral("OpenDocument Text Flat XML");
    if (suffix == QLatin1String("rtf"))
        return QStringLiteral("Rich Text Format");
    if (suffix == QLatin1String("pdf"))
        return QStringLiteral("writer_pdf_Export");
    return {};
}

} // namespace

// Ends an office that does not answer a call in time. Runs on its own
// thread because the Qt thread is the one stuck in the call.
struct OfficeProcess::Watchdog
{
    using Clock = std::chrono::steady_clock;

    explicit Watchdog(int timeoutMs)
        : timeout(timeoutMs)
        , thread([this] { run(); })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(mutex);
            stop = true;
        }
        wake.notify_all();
        thread.join();
    }
    // Returns whether this was the outermost call.
    bool arm(qint64 processId)
    {
        std::lock_guard lock(mutex);
        if (depth++ > 0)
            return false;
        pid = processId;
        fired = false;
        deadline = Clock::now() + timeout;
        wake.notify_all();
        return true;
    }
    void disarm()
    {
        std::lock_guard lock(mutex);
        if (--depth == 0)
            deadline = Clock::time_point::max();
    }
    bool hasFired()
    {
        std::lock_guard lock(mutex);
        return fired;
    }
    void run()
    {
        std::unique_lock lock(mutex);
        while (!stop) {
            if (deadline == Clock::time_point::max())
                wake.wait(lock);
            else if (wake.wait_until(lock, deadline) == std::cv_status::timeout && Clock::now() >= deadline) {
                if (pid > 0)
                    ::kill(pid_t(pid), SIGKILL);
                fired = true;
                deadline = Clock::time_point::max();
            }
        }
    }

    std::chrono::milliseconds timeout;
    std::mutex mutex;
    std::condition_variable wake;
    Clock::time_point deadline = Clock::time_point::max();
    qint64 pid = 0;
    int depth = 0;
    bool fired = false;
    bool stop = false;
    std::thread thread;
};

OfficeProcess::CallGuard::CallGuard(OfficeProcess *office)
    : m_office(office)
    , m_outermost(office->m_watchdog->arm(office->processId()))
{
}

OfficeProcess::CallGuard::~CallGuard()
{
    m_office->m_watchdog->disarm();
}

bool OfficeProcess::CallGuard::timedOut() const
{
    // Also an inner call: it is the one that sees the office go when the outer call hung in it.
    return m_office->m_watchdog->hasFired();
}

struct OfficeProcess::Bridge
{
    Reference<css::bridge::XBridge> bridge;
    Reference<css::uno::XComponentContext> context;
    Reference<css::frame::XDesktop2> desktop;
    rtl::Reference<BridgeListener> listener;
};

OfficeProcess::OfficeProcess(const Options &options, QObject *parent)
    : QObject(parent)
    , m_options(options)
{
    // A call written to the pipe of an office that has just died would end
    // this process with SIGPIPE, and the user's open document with it; the
    // failed write is reported as a lost bridge instead.
    ::signal(SIGPIPE, SIG_IGN);
    m_profileDir = options.profileDir;
    if (m_profileDir.isEmpty())
        m_profileDir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
            + QStringLiteral("/office-profile");
    m_pollTimer.setInterval(PollIntervalMs);
    connect(&m_pollTimer, &QTimer::timeout, this, &OfficeProcess::poll);
    m_watchdog = std::make_unique<Watchdog>(options.callTimeoutMs);
}

OfficeProcess::~OfficeProcess()
{
    m_pollTimer.stop();
    // The end asked for below is no loss to recover from by starting anew.
    m_state = State::Idle;
    endThroughDesktop();
    dropBridge();
    stopProcess();
    // The working folder's goes with it; the one beside the recovery copies goes here.
    if (m_tempFolderOwn)
        QDir(m_tempFolder).removeRecursively();
}

QString OfficeProcess::officeTempFolder()
{
    if (!m_tempFolder.isEmpty())
        return m_tempFolder;
    try {
        const QDir recovery(WorkDir::recoveryFolder());
        // What offices of ended runs left there goes.
        for (const QString &name : recovery.entryList({QStringLiteral("office-tmp-*")}, QDir::Dirs | QDir::Hidden)) {
            bool ok = false;
            const qint64 pid = name.section(QLatin1Char('-'), 2, 2).toLongLong(&ok);
            if (ok && pid > 0 && pid != QCoreApplication::applicationPid() && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
                QDir(recovery.filePath(name)).removeRecursively();
        }
        m_tempFolder = recovery.filePath(QStringLiteral("office-tmp-%1-%2")
                                             .arg(QCoreApplication::applicationPid())
                                             .arg(quintptr(this), 0, 16));
        m_tempFolderOwn = true;
    } catch (const Error &) {
        m_tempFolder = WorkDir::file(QStringLiteral("office-tmp"));
    }
    return m_tempFolder;
}

void OfficeProcess::endThroughDesktop()
{
    if (!m_bridge || !m_process || m_process->state() == QProcess::NotRunning)
        return;
    try {
        CallGuard guard(this);
        if (!m_bridge->desktop->terminate())
            return; // refused: ended by signal instead
    } catch (...) {
        // The bridge goes with the office; that is the end we asked for.
    }
    m_process->waitForFinished(EndTimeoutMs);
}

QString OfficeProcess::notRunningMessage()
{
    return QStringLiteral("文字处理程序没有运行，请稍后再试。");
}

void OfficeProcess::start()
{
    if (m_state == State::Starting || m_state == State::Ready)
        return;
    m_error.clear();
    m_state = State::Starting;
    m_launchesThisStart = 0;
    m_startClock.start();
    launch();
    m_pollTimer.start();
}

void OfficeProcess::launch()
{
    stopProcess();
    ++m_launchesThisStart;
    QDir().mkpath(m_profileDir);
    // The office's dialogs in the program's language; without it they are
    // English, which is still better than no office.
    officeprofile::setUiLocale(m_profileDir, officeprofile::UiLocale);
    m_pipeName = QStringLiteral("chengfeng-%1-%2")
                     .arg(QCoreApplication::applicationPid())
                     .arg(QRandomGenerator::system()->generate64(), 0, 16);

    QStringList args {
        QStringLiteral("-env:UserInstallation=") + qs(fileUrl(m_profileDir)),
        QStringLiteral("--accept=pipe,name=%1;urp;StarOffice.ComponentContext").arg(m_pipeName),
        QStringLiteral("--nologo"), QStringLiteral("--norestore"), QStringLiteral("--nodefault"),
        QStringLiteral("--nolockcheck"), QStringLiteral("--invisible"),
    };
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The office writes every save through a temporary file of its own and
    // copies it to the target afterwards: in the working folder, a full disk
    // there would cut its save into the recovery folder too. So it works in a
    // private folder beside the recovery copies, where that save goes.
    const QString officeTemp = officeTempFolder();
    QDir().mkpath(officeTemp);
    env.insert(QStringLiteral("TMPDIR"), officeTemp);
    m_interfaceScale = 1;
    if (m_options.headless) {
        args << QStringLiteral("--headless");
    } else {
        // Embedding into a foreign X window works with the plain X11 plugin only.
        env.insert(QStringLiteral("SAL_USE_VCLPLUGIN"), QStringLiteral("gen"));
        // Its window lives inside ours, and it asks for events on our top-level
        // window that only one client may have (BadAccess). By default the
        // plugin aborts the whole office on such an error, which fast clicks
        // through the trees trigger now and then.
        env.insert(QStringLiteral("SAL_IGNOREXERRORS"), QStringLiteral("1"));
        m_interfaceScale = viewzoom::prepareOfficeEnvironment(m_options.interfaceScale, env);
    }

    m_process = new QProcess(this);
    m_process->setProcessEnvironment(env);
    m_process->setStandardOutputFile(QProcess::nullDevice());
    // CHENGFENG_OFFICE_STDERR names a file for what the office says when it fails.
    const QString officeLog = qEnvironmentVariable("CHENGFENG_OFFICE_STDERR");
    m_process->setStandardErrorFile(officeLog.isEmpty() ? QProcess::nullDevice() : officeLog, QIODevice::Append);
    // The office must not outlive us, even when we are killed.
    m_process->setChildProcessModifier([] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::signal(SIGPIPE, SIG_DFL); // ignored only in our own process
    });
    connect(m_process, &QProcess::finished, this, &OfficeProcess::onFinished);
    connect(m_process, &QProcess::errorOccurred, this, [this, p = m_process](QProcess::ProcessError error) {
        // A program that cannot be run never reports an exit.
        if (error == QProcess::FailedToStart && p == m_process && m_state == State::Starting)
            fail(QStringLiteral("无法启动文字处理程序 %1：%2").arg(p->program(), p->errorString()));
    });
    m_process->start(officeProgramDir() + QStringLiteral("/soffice.bin"), args);
}

bool OfficeProcess::waitUntilReady(int ms)
{
    if (m_state == State::Idle || m_state == State::Failed)
        start();
    QElapsedTimer clock;
    clock.start();
    while (m_state == State::Starting && clock.elapsed() < ms) {
        // Waiting on the process also delivers its exit (the code-81 relaunch).
        if (m_process && m_process->state() != QProcess::NotRunning)
            m_process->waitForFinished(PollIntervalMs);
        else
            QThread::msleep(PollIntervalMs);
        poll();
    }
    return m_state == State::Ready;
}

void OfficeProcess::poll()
{
    if (m_state != State::Starting) {
        m_pollTimer.stop();
        return;
    }
    if (m_startClock.elapsed() > m_options.startTimeoutMs) {
        fail(QStringLiteral("文字处理程序启动超时。"));
        return;
    }
    if (!m_process || m_process->state() != QProcess::Running)
        return;
    if (tryConnect()) {
        m_pollTimer.stop();
        m_state = State::Ready;
        emit ready();
    }
}

bool OfficeProcess::tryConnect()
{
    CallGuard guard(this); // an office that takes the pipe but never answers
    try {
        const Reference<css::uno::XComponentContext> local = localContext();
        Reference<css::connection::XConnector> connector = css::connection::Connector::create(local);
        Reference<css::connection::XConnection> connection
            = connector->connect(ou(QStringLiteral("pipe,name=") + m_pipeName));
        Reference<css::bridge::XBridgeFactory2> factory = css::bridge::BridgeFactory::create(local);
        auto bridge = std::make_unique<Bridge>();
        bridge->bridge = factory->createBridge(OUString(), OUString("urp"), connection,
                                               Reference<css::bridge::XInstanceProvider>());
        bridge->listener = new BridgeListener(this);
        Reference<css::lang::XComponent>(bridge->bridge, UNO_QUERY_THROW)
            ->addEventListener(Reference<css::lang::XEventListener>(bridge->listener.get()));
        bridge->context.set(bridge->bridge->getInstance(OUString("StarOffice.ComponentContext")), UNO_QUERY_THROW);
        bridge->desktop = css::frame::Desktop::create(bridge->context);
        // Also in the office's own memory: a first start on a new profile may
        // write its settings back without what was put in the file.
        officeprofile::setUiLocale(bridge->context, officeprofile::UiLocale);
        officeprofile::hideWriterChrome(bridge->context);
        officeprofile::quietWriter(bridge->context, AppFolder::file(QStringLiteral("帮助/使用说明.html")));
        m_bridge = std::move(bridge);
        return true;
    } catch (const css::connection::NoConnectException &) {
        return false; // not listening yet
    } catch (const css::uno::Exception &) {
        return false; // half up: the pipe exists but the desktop does not answer yet
    } catch (const ::cppu::BootstrapException &) {
        fail(QStringLiteral("无法加载文字处理程序的组件，请检查文字处理程序的安装。"));
        return false;
    }
}

void OfficeProcess::onFinished(int exitCode, QProcess::ExitStatus status)
{
    QProcess *finished = qobject_cast<QProcess *>(sender());
    if (finished != m_process)
        return; // an earlier process we already gave up
    m_process->disconnect(this);
    m_process->deleteLater();
    m_process = nullptr;

    if (m_state == State::Ready) {
        connectionLost();
        return;
    }
    if (m_state != State::Starting)
        return;
    if (m_launchesThisStart < MaxLaunchesPerStart
        && (status == QProcess::NormalExit && exitCode == RestartExitCode || m_launchesThisStart < 2)) {
        launch();
        return;
    }
    fail(QStringLiteral("文字处理程序无法启动（退出代码 %1）。").arg(exitCode));
}

void OfficeProcess::onBridgeDisposed()
{
    if (m_state == State::Ready)
        connectionLost();
}

void OfficeProcess::connectionLost()
{
    if (m_state != State::Ready)
        return;
    dropBridge();
    stopProcess();
    m_state = State::Idle;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    m_recentLosses.append(now);
    while (!m_recentLosses.isEmpty() && now - m_recentLosses.first() > 60000)
        m_recentLosses.removeFirst();
    emit lost();
    if (m_recentLosses.size() > MaxLossesPerMinute) {
        fail(QStringLiteral("文字处理程序反复意外退出，已停止重新启动。"));
        return;
    }
    start();
}

bool OfficeProcess::renew()
{
    m_pollTimer.stop();
    m_state = State::Idle; // the end asked for is no loss
    endThroughDesktop();
    dropBridge();
    stopProcess();
    start();
    return waitUntilReady(m_options.startTimeoutMs);
}

void OfficeProcess::fail(const QString &message)
{
    m_pollTimer.stop();
    dropBridge();
    stopProcess();
    m_state = State::Failed;
    m_error = message;
    emit failed(message);
}

void OfficeProcess::dropBridge()
{
    if (!m_bridge)
        return;
    std::unique_ptr<Bridge> bridge = std::move(m_bridge);
    bridge->listener->detach();
    try {
        Reference<css::lang::XComponent>(bridge->bridge, UNO_QUERY_THROW)->dispose();
    } catch (const css::uno::Exception &) {
    }
}

void OfficeProcess::stopProcess()
{
    if (!m_process)
        return;
    QProcess *p = m_process;
    m_process = nullptr;
    p->disconnect(this);
    if (p->state() != QProcess::NotRunning) {
        p->terminate();
        if (!p->waitForFinished(3000)) {
            p->kill();
            p->waitForFinished(1000);
        }
    }
    p->deleteLater();
}

qint64 OfficeProcess::processId() const
{
    return m_process ? m_process->processId() : 0;
}

bool OfficeProcess::isAlive()
{
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return false;
    // Delivers an exit that happened since the last event loop pass.
    if (m_process->waitForFinished(0))
        return false;
    return m_process != nullptr;
}

bool OfficeProcess::probe()
{
    if (m_state != State::Ready || !m_bridge)
        return false;
    if (isAlive()) {
        try {
            m_bridge->context->getServiceManager();
            return true;
        } catch (const css::uno::Exception &) {
        }
    }
    connectionLost();
    return false;
}

Reference<css::uno::XComponentContext> OfficeProcess::context() const
{
    if (m_state != State::Ready || !m_bridge)
        throw Error(notRunningMessage());
    return m_bridge->context;
}

Reference<css::frame::XDesktop2> OfficeProcess::desktop() const
{
    if (m_state != State::Ready || !m_bridge)
        throw Error(notRunningMessage());
    return m_bridge->desktop;
}

void OfficeProcess::convert(const QString &from, const QString &to)
{
    const QString filter = filterForSuffix(to);
    if (filter.isEmpty())
        throw Error(QStringLiteral("不支持的文档格式：%1").arg(QFileInfo(to).fileName()));
    if (!QFileInfo::exists(from))
        throw Error(QStringLiteral("找不到文档：%1").arg(from));
    Reference<css::frame::XDesktop2> desk = desktop();
    CallGuard guard(this);
    try {
        Reference<css::lang::XComponent> doc = desk->loadComponentFromURL(
            fileUrl(from), OUString("_blank"), 0,
            props({prop("Hidden", css::uno::Any(true)),
                   prop("MacroExecutionMode", css::uno::Any(css::document::MacroExecMode::NEVER_EXECUTE))}));
        if (!doc.is())
            throw Error(QStringLiteral("无法打开文档：%1").arg(from));
        try {
            Reference<css::frame::XStorable>(doc, UNO_QUERY_THROW)
                ->storeToURL(fileUrl(to), props({prop("FilterName", css::uno::Any(ou(filter))),
                                                 prop("Overwrite", css::uno::Any(true))}));
        } catch (...) {
            Reference<css::util::XCloseable>(doc, UNO_QUERY_THROW)->close(true);
            throw;
        }
        Reference<css::util::XCloseable>(doc, UNO_QUERY_THROW)->close(true);
    } catch (const css::lang::DisposedException &) {
        connectionLost();
        throw Error(QStringLiteral("文字处理程序意外退出，文档没有转换。"));
    } catch (const css::uno::Exception &) {
        // The office's message is English: not shown.
        throw Error(QStringLiteral("无法转换文档 %1").arg(QFileInfo(from).fileName()));
    }
}

} // namespace cf
