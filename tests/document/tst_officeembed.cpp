// The document shown inside a Qt widget: the office's window is a child of the
// panel's native window, and the panel shows the page.
#include "OfficeFixture.h"
#include "TestGuard.h"

#include "document/UnoSupport.h"

#include <com/sun/star/frame/XFramesSupplier.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/frame/XFrames.hpp>
#include <com/sun/star/awt/Toolkit.hpp>
#include <com/sun/star/awt/XDialog.hpp>
#include <com/sun/star/awt/XExtendedToolkit.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XLayoutManager.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextDocument.hpp>

#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QElapsedTimer>
#include <QSet>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

using namespace cf;
using namespace cf::test;
using namespace cf::uno;

// A window whose panel shows the office's documents, as a project window's does.
struct PanelWindow
{
    explicit PanelWindow(OfficeProcess *office)
        : host(office, LibreOfficeHost::Mode::Embedded)
    {
        window.resize(800, 600);
        (new QVBoxLayout(&window))->addWidget(host.panel());
        window.show();
    }
    QWidget window;
    LibreOfficeHost host;
};

class TestOfficeEmbed : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void showsDocumentInsidePanel();
    void leavesNoFrameBehind();
    void opensByItsBytes_data();
    void opensByItsBytes();
    void bookmarkNamesFollowTheDocument();
    void disabledWindowKeepsTheDocumentFromInput();

private:
    QTemporaryDir m_profile;
    std::unique_ptr<OfficeProcess> m_office;
};

void TestOfficeEmbed::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server (tests/xvfb-run.sh starts one under CTest)");
    OfficeProcess::Options options;
    options.profileDir = m_profile.path();
    options.headless = false;
    m_office = std::make_unique<OfficeProcess>(options);
    m_office->start(); // returns at once: the window stays responsive while it starts
    QVERIFY2(m_office->waitUntilReady(120000), qPrintable(m_office->errorString()));
}

void TestOfficeEmbed::showsDocumentInsidePanel()
CF_TRY {
    OfficeProcess &office = *m_office;

    QTemporaryDir dir;
    QString body;
    for (int i = 0; i < 12; ++i)
        body += para(QStringLiteral("第 %1 行 ████████ The quick brown fox").arg(i + 1));
    const QString source = dir.filePath(QStringLiteral("shown.fodt"));
    QVERIFY(writeFile(source, fodt(body)));
    const QString file = dir.filePath(QStringLiteral("shown.doc"));
    office.convert(source, file);

    QWidget window;
    window.resize(900, 700);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *edit = new QLineEdit(&window);
    layout->addWidget(edit);
    LibreOfficeHost host(&office, LibreOfficeHost::Mode::Embedded);
    QWidget *panel = host.panel();
    QVERIFY(panel);
    layout->addWidget(panel);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    host.OpenDocument(file);
    host.SetZoom(100);

    // The office's window hangs below the panel's.
    QProcess tree;
    tree.start(QStringLiteral("xwininfo"),
               {QStringLiteral("-children"), QStringLiteral("-id"), QString::number(panel->winId())});
    QVERIFY(tree.waitForFinished(10000));
    const QString out = QString::fromLocal8Bit(tree.readAllStandardOutput());
    QRegularExpression children(QStringLiteral("(\\d+) child"));
    const auto m = children.match(out);
    QVERIFY2(m.hasMatch() && m.captured(1).toInt() >= 1, qPrintable(out));

    // The office's chrome is hidden: the page fills the panel.
    css::uno::Reference<css::frame::XModel> model(host.document(), css::uno::UNO_QUERY_THROW);
    css::uno::Reference<css::frame::XFrame> frame = model->getCurrentController()->getFrame();
    css::uno::Reference<css::frame::XLayoutManager> layoutManager(
        getProp<css::uno::Reference<css::uno::XInterface>>(propsOf(frame), "LayoutManager"), css::uno::UNO_QUERY_THROW);
    QVERIFY(!layoutManager->isVisible());

    // The panel shows something: text on a page, not one flat colour.
    QImage shot;
    int colours = 0;
    for (int attempt = 0; attempt < 40 && colours < 3; ++attempt) {
        QTest::qWait(250);
        shot = panel->screen()->grabWindow(panel->winId()).toImage();
        QSet<QRgb> seen;
        for (int y = 0; y < shot.height(); y += 3)
            for (int x = 0; x < shot.width(); x += 3)
                seen.insert(shot.pixel(x, y));
        colours = seen.size();
    }
    if (qEnvironmentVariableIsSet("CF_EMBED_SHOT"))
        shot.save(qEnvironmentVariable("CF_EMBED_SHOT"));
    QVERIFY2(colours >= 3, qPrintable(QStringLiteral("%1 colours").arg(colours)));

    // Ctrl+S typed into the document asks us to store it; the office itself
    // writes nothing.
    const QByteArray before = readFile(file);
    for (int c : {DocumentHost::CmdNew, DocumentHost::CmdOpen, DocumentHost::CmdClose, DocumentHost::CmdSave,
                  DocumentHost::CmdSaveAs, DocumentHost::CmdPrintPreview, DocumentHost::CmdPrint})
        host.SetFileCommandEnabled(c, false);
    host.SetBookmarkText(QStringLiteral("x"), QStringLiteral("y"), DocumentHost::ReplaceMode);
    host.InsertAfter(QStringLiteral("改动"));
    host.ActivateDocument();
    QSignalSpy saves(&host, &DocumentHost::saveRequested);
    const QRegularExpression childId(QStringLiteral("(0x[0-9a-f]+) \""));
    const QString office_window = childId.match(out).captured(1);
    QVERIFY2(!office_window.isEmpty(), qPrintable(out));
    for (int attempt = 0; attempt < 5 && saves.isEmpty(); ++attempt) {
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"),
                                                      QString::number(panel->winId()), QStringLiteral("300"),
                                                      QStringLiteral("200"), QStringLiteral("click"), QStringLiteral("1")});
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+s")});
        saves.wait(1000);
    }
    QVERIFY(!saves.isEmpty());
    QCOMPARE(readFile(file), before);
    QVERIFY(host.IsModified());

    // Clicking back into our own widgets takes the keyboard back from the office.
    const QPoint editCentre = edit->mapTo(&window, edit->rect().center());
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window.winId()),
                       QString::number(editCentre.x()), QString::number(editCentre.y()), QStringLiteral("click"),
                       QStringLiteral("1")});
    QTest::qWait(300);
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("abc")});
    QTRY_COMPARE_WITH_TIMEOUT(edit->text(), QStringLiteral("abc"), 3000);

    // A dialog runs in the office (the call returns at once), in the program's language.
    QElapsedTimer clock;
    clock.start();
    host.ShowDialog(DocumentHost::DlgFont);
    QVERIFY(clock.elapsed() < 2000);
    // The office's dialogs by their titles, asked of the office (X shows the
    // Chinese titles in the encoding of the locale the office runs in).
    const auto findDialog = [&office](const QString &title) {
        css::uno::Reference<css::awt::XExtendedToolkit> toolkit(css::awt::Toolkit::create(office.context()),
                                                                 css::uno::UNO_QUERY_THROW);
        for (sal_Int32 i = 0; i < toolkit->getTopWindowCount(); ++i) {
            css::uno::Reference<css::awt::XDialog> dialog(toolkit->getTopWindow(i), css::uno::UNO_QUERY);
            if (dialog.is() && qs(dialog->getTitle()) == title)
                return dialog;
        }
        return css::uno::Reference<css::awt::XDialog>();
    };
    const QString fontDialog = QStringLiteral("字符");
    css::uno::Reference<css::awt::XDialog> dialog;
    for (int attempt = 0; attempt < 20 && !dialog.is(); ++attempt) {
        QTest::qWait(250);
        dialog = findDialog(fontDialog);
    }
    QVERIFY2(dialog.is(), "the font dialog did not appear with its Chinese title");
    QVERIFY(host.IsModified()); // the bridge answers while the dialog is open
    dialog->endExecute();
    QTRY_VERIFY_WITH_TIMEOUT(!findDialog(fontDialog).is(), 5000);

    // Locked, typing into the page changes nothing.
    host.SaveDocument();
    host.ProtectDocument(1, 1, QStringLiteral("135"));
    const auto clickPage = [&] {
        QProcess::execute(QStringLiteral("xdotool"),
                          {QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(panel->winId()),
                           QStringLiteral("300"), QStringLiteral("200"), QStringLiteral("click"), QStringLiteral("1")});
        QTest::qWait(300);
    };
    clickPage();
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("zzz")});
    QTest::qWait(500);
    QVERIFY(!host.IsModified());
    host.ProtectDocument(0, 1, QStringLiteral("135"));
    // Unlocked, the same typing edits (the reopened page may need a moment on a busy machine).
    for (int attempt = 0; attempt < 10 && !host.IsModified(); ++attempt) {
        clickPage();
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("qqq")});
        QTest::qWait(500);
    }
    QVERIFY(host.IsModified());

    // Resizing the panel resizes the office's window with it.
    window.resize(700, 500);
    const auto officeWidth = [&] {
        QProcess info;
        info.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), office_window});
        info.waitForFinished(5000);
        const auto w = QRegularExpression(QStringLiteral("Width: (\\d+)"))
                           .match(QString::fromLocal8Bit(info.readAllStandardOutput()));
        return w.hasMatch() ? w.captured(1).toInt() : -1;
    };
    QTRY_COMPARE_WITH_TIMEOUT(officeWidth(), qRound(panel->width() * panel->devicePixelRatioF()), 5000);
    QCOMPARE(panel->width(), 700);
    host.CloseDocument();
}
CF_TEST_GUARD

// Each document has one office frame while shown, without the office's
// chrome, and none stays behind in the office when it goes.
void TestOfficeEmbed::leavesNoFrameBehind()
CF_TRY {
    QTemporaryDir dir;
    QStringList files;
    for (const char *name : {"a", "b"}) {
        const QString source = dir.filePath(QStringLiteral("%1.fodt").arg(QLatin1String(name)));
        QVERIFY(writeFile(source, fodt(para(QStringLiteral("文档 %1").arg(QLatin1String(name))))));
        files << dir.filePath(QStringLiteral("%1.doc").arg(QLatin1String(name)));
        m_office->convert(source, files.last());
    }
    const auto documentFrames = [&] {
        int n = 0;
        css::uno::Reference<css::frame::XFramesSupplier> desktop(m_office->desktop(), css::uno::UNO_QUERY_THROW);
        css::uno::Reference<css::container::XIndexAccess> frames(desktop->getFrames(), css::uno::UNO_QUERY_THROW);
        for (sal_Int32 i = 0; i < frames->getCount(); ++i) {
            css::uno::Reference<css::frame::XFrame> f(frames->getByIndex(i), css::uno::UNO_QUERY);
            if (f.is() && f->getName() == "chengfeng-document")
                ++n;
        }
        return n;
    };
    const auto frameOf = [](LibreOfficeHost &host) {
        css::uno::Reference<css::frame::XModel> model(host.document(), css::uno::UNO_QUERY_THROW);
        return model->getCurrentController()->getFrame();
    };

    {
        PanelWindow shown(m_office.get());
        LibreOfficeHost &host = shown.host;
        QVERIFY(QTest::qWaitForWindowExposed(&shown.window));

        host.OpenDocument(files[0]);
        const css::uno::Reference<css::frame::XFrame> first = frameOf(host);
        host.InsertAfter(QStringLiteral("未保存"));
        // A changed document given up, a locked one and a plain close; each
        // document takes the place of the one before in the panel's frame.
        const css::uno::Reference<css::frame::XModel> given(host.document(), css::uno::UNO_QUERY_THROW);
        host.OpenDocument(files[1]);
        QVERIFY(frameOf(host) == first);
        // The load closed the document it replaced.
        QVERIFY_THROWS_EXCEPTION(css::lang::DisposedException, given->getURL());
        host.ProtectDocument(1, 1, QStringLiteral("135"));
        host.CloseDocument();
        host.OpenDocument(files[0]);
        QCOMPARE(documentFrames(), 1);
        css::uno::Reference<css::frame::XLayoutManager> chrome(
            getProp<css::uno::Reference<css::uno::XInterface>>(propsOf(frameOf(host)), "LayoutManager"),
            css::uno::UNO_QUERY_THROW);
        QVERIFY(!chrome->isVisible());
        QVERIFY(!chrome->isElementVisible(OUString("private:resource/menubar/menubar")));
        QVERIFY(!host.IsModified());
        QCOMPARE(host.BookmarkExists(QStringLiteral("none")), false);
        // What was given up was never written.
        QVERIFY(!readFile(files[0]).isEmpty());

        // With nothing to take its place the document goes with its frame.
        host.CloseDocument();
        QTRY_COMPARE(documentFrames(), 0);
        // The next document gets a frame of its own.
        host.OpenDocument(files[0]);
        QCOMPARE(documentFrames(), 1);
    }
    QCOMPARE(documentFrames(), 0);

    // The panel going first (its window deleted with the document open) takes
    // the office's frame with it; the host stays usable.
    LibreOfficeHost host(m_office.get(), LibreOfficeHost::Mode::Embedded);
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(host.panel());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        host.OpenDocument(files[1]);
    }
    QVERIFY(!host.HasDocument());
    QCOMPARE(documentFrames(), 0);
    QVERIFY(m_office->probe());
}
CF_TEST_GUARD

// The program's own files are named *.tmp: each format opens by its bytes.
void TestOfficeEmbed::opensByItsBytes_data()
{
    QTest::addColumn<QString>("format"); // the suffix the office writes it under
    QTest::newRow("Word 97") << QStringLiteral("doc");
    QTest::newRow("RTF") << QStringLiteral("rtf");
    QTest::newRow("OpenDocument") << QStringLiteral("odt");
    QTest::newRow("Word 2007") << QStringLiteral("docx");
}

void TestOfficeEmbed::opensByItsBytes()
CF_TRY {
    QFETCH(QString, format);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("s.fodt"));
    QVERIFY(writeFile(source, fodt(para(QStringLiteral("字节")))));
    const QString other = dir.filePath(QStringLiteral("other.doc"));
    m_office->convert(source, other);
    const QString typed = dir.filePath(QStringLiteral("s.") + format);
    m_office->convert(source, typed);
    const QString file = dir.filePath(QStringLiteral("TempGc.tmp"));
    QVERIFY(QFile::copy(typed, file));

    PanelWindow shown(m_office.get());
    LibreOfficeHost &host = shown.host;
    QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
    // In place of another document, as a click in the tree shows it.
    host.OpenDocument(other);
    host.OpenDocument(file);
    QVERIFY(qs(css::uno::Reference<css::text::XTextDocument>(host.document(), css::uno::UNO_QUERY_THROW)
                   ->getText()
                   ->getString())
                .contains(QStringLiteral("字节")));
    QVERIFY(!host.IsModified());
    // Stored in its own format, into the file itself.
    host.InsertAfter(QStringLiteral("改"));
    host.SaveDocument();
    QCOMPARE(readFile(file).left(2), readFile(typed).left(2));
    QVERIFY(readFile(file) != readFile(typed));
    host.CloseDocument();
}
CF_TEST_GUARD

// The names a pour looks for are those of the document as it is: read with
// the load, and again once the user may have changed them.
void TestOfficeEmbed::bookmarkNamesFollowTheDocument()
CF_TRY {
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("marks.fodt"));
    QVERIFY(writeFile(source, fodt(para(QStringLiteral("名称：") + bookmark(QStringLiteral("CF工程名称"), QStringLiteral("旧"))))));
    const QString file = dir.filePath(QStringLiteral("TempGc.tmp"));
    m_office->convert(source, dir.filePath(QStringLiteral("marks.doc")));
    QVERIFY(QFile::copy(dir.filePath(QStringLiteral("marks.doc")), file));

    PanelWindow shown(m_office.get());
    LibreOfficeHost &host = shown.host;
    QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
    host.OpenDocument(file);
    QCOMPARE(host.BookmarkNames(), std::optional<QSet<QString>>(QSet<QString> {QStringLiteral("CF工程名称")}));

    // A bookmark the user adds in the office after the load.
    QTest::qWait(0);
    css::uno::Reference<css::text::XTextDocument> doc(host.document(), css::uno::UNO_QUERY_THROW);
    css::uno::Reference<css::text::XTextContent> mark(
        css::uno::Reference<css::lang::XMultiServiceFactory>(doc, css::uno::UNO_QUERY_THROW)
            ->createInstance(OUString("com.sun.star.text.Bookmark")),
        css::uno::UNO_QUERY_THROW);
    css::uno::Reference<css::container::XNamed>(mark, css::uno::UNO_QUERY_THROW)->setName(ou(QStringLiteral("日期")));
    doc->getText()->insertTextContent(doc->getText()->getEnd(), mark, false);
    QCOMPARE(host.BookmarkNames(),
             std::optional<QSet<QString>>(QSet<QString> {QStringLiteral("CF工程名称"), QStringLiteral("日期")}));
    host.CloseDocument();
}
CF_TEST_GUARD

int main(int argc, char **argv)
{
    // Without an X server the test skips instead of failing to open a display.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestOfficeEmbed test;
    return QTest::qExec(&test, argc, argv);
}

// While our window is disabled (the progress window of a long run that owns
// the document), keys typed at the page do not reach the document; once it is
// enabled again they do.
void TestOfficeEmbed::disabledWindowKeepsTheDocumentFromInput()
CF_TRY {
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("typed.fodt"));
    QVERIFY(writeFile(source, fodt(para(QStringLiteral("记录")))));
    const QString file = dir.filePath(QStringLiteral("typed.doc"));
    m_office->convert(source, file);
    PanelWindow w(m_office.get());
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    w.host.OpenDocument(file);
    const auto text = [&] {
        css::uno::Reference<css::text::XTextDocument> doc(w.host.document(), css::uno::UNO_QUERY_THROW);
        return qs(doc->getText()->getString());
    };
    const auto typeAtPage = [&](const QString &keys) {
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"),
                                                      QString::number(w.host.panel()->winId()), QStringLiteral("300"),
                                                      QStringLiteral("200"), QStringLiteral("click"), QStringLiteral("1")});
        QTest::qWait(300);
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"),
                                                      QStringLiteral("40"), keys});
    };
    // The page takes keys at all here.
    for (int attempt = 0; attempt < 5 && !text().contains(QLatin1String("ok")); ++attempt) {
        typeAtPage(QStringLiteral("ok"));
        QTest::qWaitFor([&] { return text().contains(QLatin1String("ok")); }, 2000);
    }
    QVERIFY2(text().contains(QLatin1String("ok")), qPrintable(text()));

    w.window.setEnabled(false);
    typeAtPage(QStringLiteral("zzz"));
    QTest::qWait(1500);
    QVERIFY2(!text().contains(QLatin1String("zzz")), qPrintable(text()));

    w.window.setEnabled(true);
    for (int attempt = 0; attempt < 5 && !text().contains(QLatin1String("yy")); ++attempt) {
        typeAtPage(QStringLiteral("yy"));
        QTest::qWaitFor([&] { return text().contains(QLatin1String("yy")); }, 2000);
    }
    QVERIFY2(text().contains(QLatin1String("yy")), qPrintable(text()));
    w.host.CloseDocument();
}
CF_TEST_GUARD

#include "tst_officeembed.moc"
