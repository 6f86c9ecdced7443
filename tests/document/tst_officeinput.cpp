// Typing Chinese through an input method into the embedded document. The office
// reads the keyboard through XIM, and its input method context only comes to
// life when its window gets the X focus: the host hands it over when the
// document is shown, clicked into, or its tab shown, and takes it back for our
// own widgets. Runs a private session bus and fcitx5 with pinyin on by default.
#include "OfficeFixture.h"
#include "TestGuard.h"

#include "document/UnoSupport.h"

#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextDocument.hpp>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace cf;
using namespace cf::test;

namespace {

QString run(const QString &program, const QStringList &args, int *exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    const bool done = p.waitForFinished(10000);
    if (exitCode)
        *exitCode = done && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// A session bus of our own and fcitx5 on it, with a profile of its own:
// keyboard-us and pinyin, every input context active (pinyin) from the start.
// Ended, bus last, when destroyed.
class InputMethod
{
public:
    ~InputMethod()
    {
        for (QProcess *p : {m_fcitx.get(), m_bus.get()}) {
            if (p && p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(5000)) {
                    p->kill();
                    p->waitForFinished(5000);
                }
            }
        }
    }

    static bool installed() { return !QStandardPaths::findExecutable(QStringLiteral("fcitx5")).isEmpty(); }

    // Empty on success, else why not.
    QString start()
    {
        if (!m_config.isValid())
            return QStringLiteral("no temporary folder");
        m_bus = std::make_unique<QProcess>();
        m_bus->start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!m_bus->waitForStarted(10000))
            return QStringLiteral("dbus-daemon does not start: ") + m_bus->errorString();
        QByteArray address;
        while (!address.contains('\n') && m_bus->waitForReadyRead(10000))
            address += m_bus->readAllStandardOutput();
        address = address.trimmed();
        if (address.isEmpty())
            return QStringLiteral("dbus-daemon gives no address");
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);

        const QString dir = m_config.filePath(QStringLiteral("fcitx5"));
        QDir().mkpath(dir);
        writeFile(dir + QStringLiteral("/profile"),
                  "[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=pinyin\n\n"
                  "[Groups/0/Items/0]\nName=keyboard-us\nLayout=\n\n"
                  "[Groups/0/Items/1]\nName=pinyin\nLayout=\n\n"
                  "[GroupOrder]\n0=Default\n");
        writeFile(dir + QStringLiteral("/config"), "[Behavior]\nActiveByDefault=True\nShareInputState=No\n");

        m_fcitx = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_config.filePath(QStringLiteral("data")));
        m_fcitx->setProcessEnvironment(env);
        m_fcitx->setProcessChannelMode(QProcess::MergedChannels);
        // Nothing that reaches out of this session.
        m_fcitx->start(QStringLiteral("fcitx5"),
                       {QStringLiteral("--disable=cloudpinyin,notificationitem,kimpanel,wayland,waylandim")});
        if (!m_fcitx->waitForStarted(10000))
            return QStringLiteral("fcitx5 does not start: ") + m_fcitx->errorString();
        // Ready: pinyin loaded, the XIM server announced, the bus answering.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 60000) {
            if (m_fcitx->state() == QProcess::NotRunning)
                return QStringLiteral("fcitx5 ended: ") + QString::fromLocal8Bit(m_log + m_fcitx->readAll());
            m_fcitx->waitForReadyRead(200);
            m_log += m_fcitx->readAll();
            if (m_log.contains("Loaded addon pinyin") && xim() && !debugInfo().isEmpty())
                return {};
        }
        return QStringLiteral("fcitx5 not ready in time: ") + QString::fromLocal8Bit(m_log);
    }

    // fcitx5's list of its input contexts.
    static QString debugInfo()
    {
        int code = 0;
        const QString out = run(QStringLiteral("dbus-send"),
                                {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                                 QStringLiteral("--dest=org.fcitx.Fcitx5"), QStringLiteral("/controller"),
                                 QStringLiteral("org.fcitx.Fcitx.Controller1.DebugInfo")},
                                &code);
        return code == 0 ? out : QString();
    }

    // Whether the office (the one XIM client here) has its input context and
    // has told the input method that it has the focus. The context outlives
    // the focus: once made it stays while our own widgets have the keyboard,
    // and keys that reach the office before it says so again are typed as
    // Latin letters.
    static bool officeContext()
    {
        const QStringList lines = debugInfo().split(QLatin1Char('\n'));
        return std::any_of(lines.begin(), lines.end(), [](const QString &line) {
            return line.contains(QLatin1String("frontend:xim")) && line.contains(QLatin1String("focus:1"));
        });
    }
private:
    static bool xim()
    {
        return run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("XIM_SERVERS")})
            .contains(QLatin1String("@server=fcitx"));
    }

    QTemporaryDir m_config;
    std::unique_ptr<QProcess> m_bus, m_fcitx;
    QByteArray m_log;
};

InputMethod *s_inputMethod = nullptr;
QString s_inputMethodFailure;

void xdo(const QStringList &args)
{
    QProcess::execute(QStringLiteral("xdotool"), args);
}

void clickAt(QWidget *w, QPoint at)
{
    xdo({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(w->window()->winId()),
         QString::number(w->mapTo(w->window(), at).x()), QString::number(w->mapTo(w->window(), at).y()),
         QStringLiteral("click"), QStringLiteral("1")});
}

// Keys must reach the document through the X focus, not because the pointer
// happens to rest over its window.
void pointerOff(QWidget *window)
{
    xdo({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window->winId()),
         QStringLiteral("3"), QStringLiteral("3")});
}

void type(const QString &keys)
{
    xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), keys});
}

} // namespace

class TestOfficeInput : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_profile {QDir::tempPath() + QStringLiteral("/cf-input-profile-XXXXXX")};
    QTemporaryDir m_dir;
    std::unique_ptr<OfficeProcess> m_office;
    int m_files = 0;

    QString newDocument()
    {
        const QString source = m_dir.filePath(QStringLiteral("form%1.fodt").arg(++m_files));
        if (!writeFile(source, fodt(para(QStringLiteral("记录：")) + para(QString()))))
            throw Error(QStringLiteral("cannot write ") + source);
        const QString file = m_dir.filePath(QStringLiteral("form%1.doc").arg(m_files));
        m_office->convert(source, file);
        return file;
    }

    static QString documentText(LibreOfficeHost &host)
    {
        css::uno::Reference<css::text::XTextDocument> text(host.document(), css::uno::UNO_QUERY_THROW);
        return uno::qs(text->getText()->getString());
    }

    // What the saved file holds, read back by the office.
    QString storedText(LibreOfficeHost &host)
    {
        host.SaveDocument();
        const QString flat = host.documentPath() + QStringLiteral(".fodt");
        m_office->convert(host.documentPath(), flat);
        return QString::fromUtf8(readFile(flat));
    }

    static QString why(LibreOfficeHost &host)
    {
        return QStringLiteral("document: \"%1\"\n%2").arg(documentText(host), InputMethod::debugInfo());
    }

private slots:
    void initTestCase()
    CF_TRY {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (scripts/test.sh starts one)");
        if (!InputMethod::installed())
            QSKIP("fcitx5 is not installed (scripts/install-deps.sh installs it)");
        QVERIFY2(s_inputMethod, qPrintable(s_inputMethodFailure));
        OfficeProcess::Options options;
        options.profileDir = m_profile.path();
        options.headless = false;
        m_office = std::make_unique<OfficeProcess>(options);
        m_office->start();
        QVERIFY2(m_office->waitUntilReady(120000), qPrintable(m_office->errorString()));
    }
    CF_TEST_GUARD

    void cleanupTestCase() { m_office.reset(); }

    // Pinyin typed at once after the document opens becomes Chinese text in the
    // saved file: opened into a panel on screen, or (as the project window does)
    // into a hidden tab that is shown right after, or in place of the document
    // shown before (a click from one tree item to the next).
    void typesChineseRightAfterOpening_data()
    {
        QTest::addColumn<bool>("tabShownAfter");
        QTest::addColumn<bool>("replacesAnother");
        QTest::newRow("panel on screen") << false << false;
        QTest::newRow("tab shown after opening") << true << false;
        QTest::newRow("in place of another document") << false << true;
    }
    void typesChineseRightAfterOpening()
    CF_TRY {
        QFETCH(bool, tabShownAfter);
        QFETCH(bool, replacesAnother);
        QTabWidget window;
        window.resize(900, 700);
        window.addTab(new QLabel(QStringLiteral("首页")), QStringLiteral("首页"));
        LibreOfficeHost host(m_office.get(), LibreOfficeHost::Mode::Embedded);
        QWidget *panel = host.panel();
        QVERIFY(panel);
        window.addTab(panel, QStringLiteral("文档"));
        window.setCurrentIndex(tabShownAfter ? 0 : 1);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        pointerOff(&window);

        const QString file = newDocument();
        if (replacesAnother) {
            host.OpenDocument(newDocument());
            QTRY_VERIFY2_WITH_TIMEOUT(InputMethod::officeContext(), qPrintable(why(host)), 10000);
            host.CloseDocument();
        }
        host.OpenDocument(file);
        if (tabShownAfter) {
            window.setCurrentIndex(1);
            QCoreApplication::processEvents(); // the click that showed it returns to the event loop
        }
        // The office's context comes with the focus, before anyone could type.
        QTRY_VERIFY2_WITH_TIMEOUT(InputMethod::officeContext(), qPrintable(why(host)), 10000);
        // The office focuses its window once more when it maps it, which resets
        // the input method: keys typed in that instant can be lost (never typed
        // as Latin letters). A second try covers that instant on a busy machine.
        for (int attempt = 0; attempt < 2 && !documentText(host).contains(QStringLiteral("工程")); ++attempt) {
            type(QStringLiteral("gongcheng "));
            QTest::qWaitFor([&] { return documentText(host).contains(QStringLiteral("工程")); }, 5000);
        }
        QVERIFY2(documentText(host).contains(QStringLiteral("工程")), qPrintable(why(host)));
        QVERIFY(!documentText(host).contains(QLatin1String("gong")));
        QVERIFY(storedText(host).contains(QStringLiteral("工程")));
        host.CloseDocument();
    }
    CF_TEST_GUARD

    // A host that leaves the keyboard where it is on opening (the project
    // window's trees keep it): pinyin works at once once the keyboard is
    // handed over, by ActivateDocument (Enter, F6) or a click into the page;
    // the keys the window claims come back from the document unseen by it.
    void typesChineseOnceHandedTheKeyboard_data()
    {
        QTest::addColumn<bool>("byClick");
        QTest::newRow("activated") << false;
        QTest::newRow("clicked into") << true;
    }
    void typesChineseOnceHandedTheKeyboard()
    CF_TRY {
        QFETCH(bool, byClick);
        QWidget window;
        window.resize(900, 700);
        auto *layout = new QVBoxLayout(&window);
        auto *edit = new QLineEdit(&window);
        layout->addWidget(edit);
        LibreOfficeHost host(m_office.get(), LibreOfficeHost::Mode::Embedded);
        host.setOpenTakesKeyboard(false);
        host.setForwardedKeys({Qt::Key_F6, Qt::ALT | Qt::Key_F});
        layout->addWidget(host.panel());
        QSignalSpy forwarded(&host, &DocumentHost::keyForwarded);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        edit->setFocus();
        host.OpenDocument(newDocument());
        QTest::qWait(500); // the office maps its window and would take the keyboard then
        pointerOff(&window);
        // Digits: pinyin passes them through as they are.
        type(QStringLiteral("12"));
        QTRY_COMPARE(edit->text(), QStringLiteral("12"));
        QVERIFY(!host.documentHasKeyboard());

        if (byClick)
            clickAt(host.panel(), QPoint(300, 200));
        else
            host.ActivateDocument();
        QTRY_VERIFY(host.documentHasKeyboard());
        QTRY_VERIFY2_WITH_TIMEOUT(InputMethod::officeContext(), qPrintable(why(host)), 10000);
        pointerOff(&window);
        for (int attempt = 0; attempt < 2 && !documentText(host).contains(QStringLiteral("资料")); ++attempt) {
            type(QStringLiteral("ziliao "));
            QTest::qWaitFor([&] { return documentText(host).contains(QStringLiteral("资料")); }, 5000);
        }
        QVERIFY2(documentText(host).contains(QStringLiteral("资料")), qPrintable(why(host)));
        QCOMPARE(edit->text(), QStringLiteral("12"));

        const QString before = documentText(host);
        xdo({QStringLiteral("key"), QStringLiteral("F6")});
        QTRY_COMPARE(forwarded.count(), 1);
        QCOMPARE(forwarded.at(0).at(0).toInt(), int(Qt::Key_F6));
        xdo({QStringLiteral("key"), QStringLiteral("alt+f")});
        QTRY_COMPARE(forwarded.count(), 2);
        QCOMPARE(forwarded.at(1).at(0).toInt(), int(Qt::ALT | Qt::Key_F));
        QCOMPARE(documentText(host), before);
        host.CloseDocument();
    }
    CF_TEST_GUARD

    // The keyboard goes back to our own widgets when one is clicked, and to
    // the document when the page is clicked; our shortcuts work on either
    // side, pinyin in the document.
    void keyboardFollowsClicks()
    CF_TRY {
        QWidget window;
        window.resize(900, 700);
        auto *layout = new QVBoxLayout(&window);
        auto *edit = new QLineEdit(&window);
        layout->addWidget(edit);
        LibreOfficeHost host(m_office.get(), LibreOfficeHost::Mode::Embedded);
        layout->addWidget(host.panel());
        auto *store = new QAction(&window);
        store->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
        window.addAction(store);
        QSignalSpy ourStores(store, &QAction::triggered);
        QSignalSpy documentStores(&host, &DocumentHost::saveRequested);
        QSignalSpy closes(&host, &DocumentHost::closeRequested);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        host.OpenDocument(newDocument());
        host.SetFileCommandEnabled(DocumentHost::CmdSave, false);

        clickAt(edit, edit->rect().center());
        QTRY_VERIFY(edit->hasFocus());
        xdo({QStringLiteral("key"), QStringLiteral("ctrl+s")});
        QTRY_COMPARE(ourStores.count(), 1);
        QVERIFY(documentStores.isEmpty());

        clickAt(host.panel(), QPoint(300, 200));
        QTRY_VERIFY(host.panel()->hasFocus());
        QTRY_VERIFY2_WITH_TIMEOUT(InputMethod::officeContext(), qPrintable(why(host)), 10000);
        pointerOff(&window);
        type(QStringLiteral("ziliao "));
        QTRY_VERIFY2_WITH_TIMEOUT(documentText(host).contains(QStringLiteral("资料")), qPrintable(why(host)), 10000);
        QVERIFY(edit->text().isEmpty());
        xdo({QStringLiteral("key"), QStringLiteral("ctrl+s")});
        QTRY_COMPARE(documentStores.count(), 1);
        QCOMPARE(ourStores.count(), 1);
        QVERIFY(storedText(host).contains(QStringLiteral("资料")));
        // Closing from the document asks us; the office closes nothing itself.
        xdo({QStringLiteral("key"), QStringLiteral("ctrl+F4")});
        QTRY_COMPARE(closes.count(), 1);
        QVERIFY(host.HasDocument());
        QVERIFY(documentText(host).contains(QStringLiteral("资料")));
        host.CloseDocument();
    }
    CF_TEST_GUARD
};

int main(int argc, char **argv)
{
    // Without an X server the test skips instead of failing to open a display.
    const bool x = !qEnvironmentVariableIsEmpty("DISPLAY");
    if (!x)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The bus and the input method come first: Qt's input method plugin and
    // the office find them when they start.
    std::unique_ptr<InputMethod> inputMethod;
    if (x && InputMethod::installed()) {
        inputMethod = std::make_unique<InputMethod>();
        s_inputMethodFailure = inputMethod->start();
        if (s_inputMethodFailure.isEmpty()) {
            s_inputMethod = inputMethod.get();
            qputenv("QT_IM_MODULE", "fcitx");
            qputenv("XMODIFIERS", "@im=fcitx");
        }
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        TestOfficeInput test;
        result = QTest::qExec(&test, argc, argv);
    }
    s_inputMethod = nullptr;
    return result;
}

#include "tst_officeinput.moc"
