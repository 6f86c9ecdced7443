// A click in a project window's trees until the document is shown, against the
// office loading the same file into an embedded frame that already exists.
//   project document: openProjectNode (read from the project file, loaded, the
//                     flagged pour, shown) vs a load of the same bytes
//   template:         showTemplateNode (unpacked, loaded locked, shown) vs a
//                     read-only load of the same bytes
// Each pair runs in turns, A B A B, on the same office. Needs an X server:
//   tests/xvfb-run.sh build/bin/bench_documentclick [rounds]
#include "BenchCommon.h"
#include "BenchWindow.h"
#include "base/AppFolder.h"
#include "base/Error.h"
#include "base/WorkDir.h"
#include "data/ProjectFile.h"
#include "document/LibreOfficeHost.h"
#include "document/OfficeProcess.h"
#include "document/UnoSupport.h"
#include "project/DocumentCycle.h"
#include "project/ProjectSession.h"
#include "project/TFrmChild.h"
#include "project/Resources.h"

#include <com/sun/star/awt/PosSize.hpp>
#include <com/sun/star/awt/Toolkit.hpp>
#include <com/sun/star/awt/XToolkitExperimental.hpp>
#include <com/sun/star/awt/XSystemChildFactory.hpp>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/awt/XWindowPeer.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/frame/Frame.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XFrame2.hpp>
#include <com/sun/star/frame/XFrames.hpp>
#include <com/sun/star/frame/XFramesSupplier.hpp>
#include <com/sun/star/frame/XLayoutManager.hpp>
#include <com/sun/star/lang/SystemDependent.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/text/XPageCursor.hpp>
#include <com/sun/star/text/XTextViewCursor.hpp>
#include <com/sun/star/text/XTextViewCursorSupplier.hpp>
#include <com/sun/star/util/XCloseable.hpp>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLayout>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace cf;
using bench::cli;
using bench::median;
using namespace cf::uno;
using css::uno::Reference;
using css::uno::UNO_QUERY_THROW;

namespace {

// The floor: one embedded frame made once, as the office's own code would use it.
class RawFrame
{
public:
    RawFrame(OfficeProcess &office, QWidget *panel)
        : m_office(office)
    {
        Reference<css::uno::XComponentContext> ctx = office.context();
        Reference<css::awt::XSystemChildFactory> factory(css::awt::Toolkit::create(ctx), UNO_QUERY_THROW);
        m_window.set(factory->createSystemChild(css::uno::Any(sal_Int64(panel->winId())),
                                                css::uno::Sequence<sal_Int8>(16),
                                                css::lang::SystemDependent::SYSTEM_XWINDOW),
                     UNO_QUERY_THROW);
        Reference<css::frame::XFrame2> frame = css::frame::Frame::create(ctx);
        frame->initialize(m_window);
        Reference<css::frame::XFramesSupplier>(office.desktop(), UNO_QUERY_THROW)
            ->getFrames()
            ->append(Reference<css::frame::XFrame>(frame, UNO_QUERY_THROW));
        Reference<css::frame::XLayoutManager> chrome(
            getProp<Reference<css::uno::XInterface>>(propsOf(frame), "LayoutManager"), css::uno::UNO_QUERY);
        if (chrome.is())
            chrome->setVisible(false);
        m_window->setPosSize(0, 0, panel->width(), panel->height(), css::awt::PosSize::POSSIZE);
        m_window->setVisible(true);
        m_frame.set(frame, UNO_QUERY_THROW);
    }
    ~RawFrame()
    {
        try {
            Reference<css::util::XCloseable>(m_frame, UNO_QUERY_THROW)->close(true);
        } catch (...) {
        }
    }
    Reference<css::frame::XFrame> frame() const { return m_frame; }
    void load(const QString &file, bool readOnly)
    {
        Reference<css::frame::XComponentLoader>(m_frame, UNO_QUERY_THROW)
            ->loadComponentFromURL(
                fileUrl(file), OUString("_self"), 0,
                props({prop("ReadOnly", css::uno::Any(readOnly)), prop("PickListEntry", css::uno::Any(false)),
                       prop("MacroExecutionMode", css::uno::Any(css::document::MacroExecMode::NEVER_EXECUTE))}));
    }

private:
    OfficeProcess &m_office;
    Reference<css::awt::XWindow> m_window;
    Reference<css::frame::XFrame> m_frame;
};

TreeNode *firstLeaf(const NodeTree &tree, const QString &sid, TreeNode *except = nullptr)
{
    for (TreeNode *n : tree.displayOrder())
        if (n->sid == sid && n != except)
            return n;
    throw Error(QStringLiteral("no node of kind %1").arg(sid));
}

// The office lays a page out after the load has returned; the next call waits
// for that. A document counts as shown once its pages are laid out, for both sides;
// a second figure waits also until the office has painted it and has nothing
// left to do (our calls after a load give it the turns to paint in between,
// the office alone paints after its single call).
void settle(const Reference<css::frame::XFrame> &frame)
{
    Reference<css::text::XTextViewCursorSupplier> views(frame->getController(), UNO_QUERY_THROW);
    Reference<css::text::XPageCursor> pages(views->getViewCursor(), UNO_QUERY_THROW);
    pages->jumpToLastPage();
    pages->jumpToFirstPage();
}

// Shown: laid out and painted, the office's own events all handled.
void paint(OfficeProcess &office)
{
    Reference<css::awt::XToolkitExperimental>(css::awt::Toolkit::create(office.context()), UNO_QUERY_THROW)
        ->processEventsToIdle();
}

Reference<css::frame::XFrame> frameOf(DocumentHost *host)
{
    Reference<css::frame::XModel> model(static_cast<LibreOfficeHost *>(host)->document(), UNO_QUERY_THROW);
    return model->getCurrentController()->getFrame();
}

} // namespace

int main(int argc, char **argv)
try {
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "needs an X server: tests/xvfb-run.sh %s\n", argv[0]);
        return 1;
    }
    const int rounds = argc > 1 ? std::max(3, atoi(argv[1])) : 15;
    initResources();
    AppFolder::setPath(QCoreApplication::applicationDirPath());
    QTemporaryDir dir;
    WorkDir::setPath(dir.filePath(QStringLiteral("work/")));
    QDir().mkpath(WorkDir::path());

    const QString project = dir.filePath(QStringLiteral("样例工程.GZL"));
    cli({QStringLiteral("new"), project, QStringLiteral("--library"), QStringLiteral("建筑工程.GMB")});
    const QString folder = cli({QStringLiteral("folder"), project, QStringLiteral("1"), QStringLiteral("地基")});
    const QString form = AppFolder::path() + QStringLiteral("/模板库/报验表.doc");
    for (int i = 0; i < 2; ++i)
        cli({QStringLiteral("import"), project, folder, form});

    OfficeProcess office(bench::embeddingOfficeOptions(dir));
    bench::startEmbeddingOffice(office);
    TFrmChild *window = bench::openProjectWindow(office, project);
    NodeTree &gc = window->session().projectModel().tree();
    NodeTree &mb = window->session().templateModel().tree();
    TreeNode *doc1 = firstLeaf(gc, QStringLiteral("2"));
    TreeNode *doc2 = firstLeaf(gc, QStringLiteral("2"), doc1);
    TreeNode *mb1 = firstLeaf(mb, QStringLiteral("1"));
    TreeNode *mb2 = firstLeaf(mb, QStringLiteral("1"), mb1);

    // The same bytes for the floor, in files of its own.
    const QString gcFile = dir.filePath(QStringLiteral("gc.doc"));
    const QString mbFile1 = dir.filePath(QStringLiteral("mb1.doc"));
    const QString mbFile2 = dir.filePath(QStringLiteral("mb2.doc"));
    window->cycle().openProjectNode(doc1);
    QFile::copy(DocumentCycle::projectDocumentFile(), gcFile);
    window->cycle().showTemplateNode(mb1);
    QFile::copy(DocumentCycle::templateDocumentFile(), mbFile1);
    window->cycle().showTemplateNode(mb2);
    QFile::copy(DocumentCycle::templateDocumentFile(), mbFile2);

    QWidget floorWindow;
    floorWindow.resize(1100, 760);
    auto *floorPanel = new QWidget(&floorWindow);
    floorPanel->setAttribute(Qt::WA_NativeWindow);
    auto *layout = new QVBoxLayout(&floorWindow);
    layout->addWidget(floorPanel);
    floorWindow.show();
    QTest::qWaitForWindowExposed(&floorWindow);
    RawFrame raw(office, floorPanel);

    const auto timed = [&office](const std::function<void()> &f, const std::function<Reference<css::frame::XFrame>()> &shown) {
        QElapsedTimer t;
        t.start();
        f();
        QCoreApplication::processEvents();
        settle(shown());
        const double laidOut = t.nsecsElapsed() / 1e6;
        paint(office);
        return std::make_pair(laidOut, t.nsecsElapsed() / 1e6);
    };
    const auto ours = [&] { return frameOf(window->host()); };
    const auto theirs = [&] { return raw.frame(); };
    // Per pair: ours and the office's, laid out and painted.
    std::vector<std::pair<double, double>> gcHost, gcRaw, mbHost, mbRaw;
    // One warm-up round of each, then the measured rounds.
    for (int i = -1; i < rounds; ++i) {
        window->activateWindow();
        const auto a = timed([&] { window->cycle().openProjectNode(i % 2 ? doc1 : doc2); }, ours);
        const auto b = timed([&] { raw.load(gcFile, false); }, theirs);
        const auto c = timed([&] { window->cycle().showTemplateNode(i % 2 ? mb1 : mb2); }, ours);
        const auto d = timed([&] { raw.load(i % 2 ? mbFile1 : mbFile2, true); }, theirs);
        if (i < 0)
            continue;
        gcHost.push_back(a);
        gcRaw.push_back(b);
        mbHost.push_back(c);
        mbRaw.push_back(d);
    }
    const auto column = [](const std::vector<std::pair<double, double>> &v, bool painted) {
        std::vector<double> c;
        for (const auto &[laidOut, shown] : v)
            c.push_back(painted ? shown : laidOut);
        return median(c);
    };
    QTextStream out(stdout);
    out << "click to shown, medians of " << rounds << " rounds run in turns\n";
    for (const bool painted : {false, true}) {
        out << (painted ? "-- laid out and painted (the office idle)\n" : "-- laid out\n");
        const double gh = column(gcHost, painted), gr = column(gcRaw, painted);
        const double mh = column(mbHost, painted), mr = column(mbRaw, painted);
        out << "project document\t" << gh << " ms\toffice load into a frame\t" << gr << " ms\tratio\t" << gh / gr
            << "\n";
        out << "template (locked)\t" << mh << " ms\toffice read-only load into a frame\t" << mr << " ms\tratio\t"
            << mh / mr << "\n";
    }
    delete window;
    TFrmChild::setHostFactory({});
    return 0;
} catch (const Error &e) {
    std::fprintf(stderr, "%s\n", qPrintable(e.message()));
    return 1;
}
