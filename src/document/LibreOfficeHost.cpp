// The host's document lifetime: the shared office, opening and loading, storing,
// locking, closing, and what a lost office leaves.
#include "document/LibreOfficeHost.h"

#include "base/Error.h"
#include "base/FileSystem.h"
#include "base/WordCheck.h"
#include "base/WorkDir.h"
#include "document/LibreOfficeHostImpl.h"
#include "document/NativeFocus.h"
#include "document/OfficeDialogs.h"
#include "document/OfficePreview.h"
#include "document/RefusingHandler.h"
#include "document/ViewZoom.h"

#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/XViewDataSupplier.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XDispatchProviderInterception.hpp>
#include <com/sun/star/frame/XDispatchProviderInterceptor.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/text/XBookmarksSupplier.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/util/CloseVetoException.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <com/sun/star/util/XModifiable2.hpp>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMetaObject>
#include <QTimer>

#include <optional>

namespace cf {

using namespace cf::uno;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace {

const QString NoDocumentMessage = QStringLiteral("没有打开的文档。");

// A read-only document laid out later is flagged again, and clearing the flag
// when it goes made the office tell all its views (10 ms a click); nothing can
// change in it, so it is kept from being flagged. True when the office can.
bool neverFlag(const Reference<css::util::XModifiable> &flag)
{
    const Reference<css::util::XModifiable2> fixed(flag, UNO_QUERY);
    if (!fixed.is())
        return false;
    fixed->disableSetModified();
    return true;
}

// The zoom a document's first view is given back as it loads (a percentage),
// or -1 when it is another kind of zoom or none is kept.
int storedZoom(const Reference<css::frame::XModel> &model)
{
    const Reference<css::document::XViewDataSupplier> supplier(model, UNO_QUERY);
    const Reference<css::container::XIndexAccess> views = supplier.is() ? supplier->getViewData() : nullptr;
    if (!views.is() || views->getCount() < 1)
        return -1;
    Sequence<css::beans::PropertyValue> view;
    if (!(views->getByIndex(0) >>= view))
        return -1;
    sal_Int16 type = -1;
    sal_Int16 factor = -1;
    for (const css::beans::PropertyValue &p : view) {
        if (p.Name == "ZoomType")
            p.Value >>= type;
        else if (p.Name == "ZoomFactor")
            p.Value >>= factor;
    }
    return type == 0 ? factor : -1; // 0: by percentage
}

} // namespace

// ---------------------------------------------------------------------------

static OfficeProcess *s_shared = nullptr;

OfficeProcess *LibreOfficeHost::startShared(const QString &profileDir)
{
    if (!s_shared) {
        OfficeProcess::Options options;
        options.profileDir = profileDir;
        options.headless = QGuiApplication::platformName() != QLatin1String("xcb");
        s_shared = new OfficeProcess(options, QCoreApplication::instance());
    }
    s_shared->start();
    return s_shared;
}

void LibreOfficeHost::endShared()
{
    delete s_shared;
    s_shared = nullptr;
}

OfficeProcess *LibreOfficeHost::sharedOffice()
{
    return s_shared ? s_shared : startShared();
}

LibreOfficeHost::LibreOfficeHost(OfficeProcess *office, Mode mode, QObject *parent)
    : DocumentHost(parent)
    , m_office(office)
    , m_mode(mode)
    , d(std::make_unique<Impl>())
{
    if (m_mode == Mode::Embedded
        && (office->isHeadless() || QGuiApplication::platformName() != QLatin1String("xcb")))
        m_mode = Mode::Hidden; // nothing to embed into
    connect(office, &OfficeProcess::lost, this, &LibreOfficeHost::onOfficeLost);
    connect(office, &OfficeProcess::ready, this, &LibreOfficeHost::onOfficeReady);
    m_preview = new OfficePreview(office, this);
    connect(m_preview, &OfficePreview::changed, this, &DocumentHost::printPreviewChanged);
    // Back from the preview the office has made a new view: set it up as ours.
    connect(m_preview, &OfficePreview::viewRestored, this, [this] { restoreViewAfterPreview(); });
    m_dialogs = new OfficeDialogs(office, this);
}

LibreOfficeHost::~LibreOfficeHost()
{
    try {
        CloseDocument();
        closeFrame();
    } catch (...) {
    }
    delete m_panel.data();
}

Reference<css::lang::XComponent> LibreOfficeHost::document() const
{
    return d->doc;
}

bool LibreOfficeHost::HasDocument() const
{
    return d->doc.is();
}

void LibreOfficeHost::ensureOffice()
{
    if (m_office->isReady())
        return;
    if (!m_office->waitUntilReady(ReadyWaitMs)) {
        const QString why = m_office->errorString();
        throw Error(why.isEmpty() ? OfficeProcess::notRunningMessage() : why);
    }
}

void LibreOfficeHost::requireDocument() const
{
    if (!d->doc.is())
        throw Error(NoDocumentMessage);
}

void LibreOfficeHost::onOfficeLost()
{
    if (d->doc.is() || !m_path.isEmpty())
        m_lostPath = m_path;
    m_restartPending = true;
    m_preview->detach();
    m_dialogs->officeLost();
    d->reset();
    m_path.clear();
    if (m_panel)
        static_cast<OfficePanel *>(m_panel.data())->setOfficeWindow({});
}

void LibreOfficeHost::onOfficeReady()
{
    if (!m_restartPending)
        return;
    m_restartPending = false;
    QString message;
    const QString path = m_lostPath;
    m_lostPath.clear();
    if (!path.isEmpty()) {
        message = QStringLiteral("文字处理程序意外退出，已重新启动。");
        const bool wasLocked = m_locked;
        try {
            setDocumentName(m_shownName);
            OpenDocument(path);
            if (wasLocked)
                ProtectDocument(1, 1, m_lockPassword);
            message += QStringLiteral("文档已按最后一次保存的内容重新打开，此后未保存的修改已丢失。");
        } catch (const Error &e) {
            message += QStringLiteral("文档无法重新打开：") + e.message();
        }
    }
    emit officeRestarted(message);
}

void LibreOfficeHost::OpenDocument(const QString &path)
{
    openFile(path, false, QString());
}

void LibreOfficeHost::OpenLockedDocument(const QString &path, const QString &password)
{
    openFile(path, true, password);
}

QString LibreOfficeHost::shownName(const QString &path) const
{
    return documentName().isEmpty() ? QFileInfo(path).fileName() : documentName();
}

void LibreOfficeHost::openFile(const QString &path, bool locked, const QString &password)
{
    // The name is for this load and the document it brings; the next load
    // names its own.
    const QString name = shownName(path);
    setDocumentName(QString());
    m_shownName = name;
    if (!QFileInfo(path).isFile())
        throw Error(QStringLiteral("找不到“%1”的文档文件").arg(name));
    ensureOffice();
    CloseDocument();
    loadDocument(path, locked);
    m_path = QFileInfo(path).absoluteFilePath();
    m_source = m_path;
    m_locked = locked;
    if (locked)
        m_lockPassword = password;
    m_changedBeforeLock = false;
    updateGate();
    // A document shown for editing takes the keyboard, so that the office's
    // input method context is there before the first key.
    if (auto *p = static_cast<OfficePanel *>(m_panel.data())) {
        p->setFocusOnShow(!locked && m_openTakesKeyboard);
        if (!locked && m_openTakesKeyboard)
            p->focusDocument();
    }
}

void LibreOfficeHost::closeOutgoing()
{
    // Still there when no load followed the close: the frame goes with it.
    if (d->outgoing.is() && !d->doc.is())
        closeFrame();
}

void LibreOfficeHost::closeOfficeDocument(const Reference<css::lang::XComponent> &doc)
{
    OfficeProcess::CallGuard guard(m_office);
    try {
        try {
            Reference<css::util::XCloseable>(doc, UNO_QUERY_THROW)->close(true);
        } catch (const css::util::CloseVetoException &) {
            doc->dispose();
        }
    } catch (const css::lang::DisposedException &) {
        // Closed already, or the office is gone: either way nothing is left to close.
    } catch (const css::uno::Exception &) {
        m_office->isAlive(); // lets the supervisor notice a dead office
    }
}

void LibreOfficeHost::loadDocument(const QString &path, bool readOnly)
{
    const QString what = QStringLiteral("无法打开“%1”").arg(m_shownName);
    // Whatever the office would ask in the load (a password, whether to
    // repair) is answered "cancel": a question behind the embedded frame held
    // the window until the watchdog ended the office.
    auto *handler = new RefusingHandler;
    const Reference<css::task::XInteractionHandler> refusing(handler);
    const auto failed = [&] {
        return handler->passwordAsked ? Error(word::describe(word::Verdict::Encrypted, m_shownName)) : Error(what);
    };
    // The office opens an empty file as plain text that never reports a change,
    // so typing into it would be lost: an empty file starts a new Word document
    // instead, which SaveDocument writes over that file.
    const bool blank = QFileInfo(path).size() == 0;
    const OUString url = blank ? OUString("private:factory/swriter") : loadUrl(path);
    // The office shows its chrome for a moment on every load before our view
    // settings hide it again; the panel keeps its last picture until then.
    std::optional<nativefocus::Curtain> curtain;
    // Asked for once: each call right after a load waits for the office.
    Reference<css::frame::XController> controller;
    if (m_mode == Mode::Embedded && m_panel)
        curtain.emplace(m_panel.data());
    officeCall(m_office, what, [&] {
        // Embedded, the document loads into the frame whose chrome is off: over
        // the document just closed, or into a new frame.
        const bool embedded = m_mode == Mode::Embedded;
        Sequence<css::beans::PropertyValue> args
            = props({prop("Hidden", Any(!embedded)),
                     // Documents come from project files and imports: never run their macros.
                     prop("MacroExecutionMode", Any(css::document::MacroExecMode::NEVER_EXECUTE)),
                     prop("ReadOnly", Any(readOnly)), prop("PickListEntry", Any(false)),
                     prop("InteractionHandler", Any(refusing))});
        Reference<css::lang::XComponent> doc;
        if (embedded) {
            ensureFrame();
            d->attached = {};
            d->attached.readOnly = readOnly;
            d->attached.loading = true;
            try {
                doc = Reference<css::frame::XComponentLoader>(d->frame, UNO_QUERY_THROW)
                          ->loadComponentFromURL(url, OUString("_self"), 0, args);
            } catch (const css::lang::DisposedException &) {
                closeFrame();
                throw;
            } catch (const css::uno::Exception &) {
                // A frame the failed load left in an unknown state is not reused.
                closeFrame();
                if (handler->passwordAsked)
                    throw failed();
                throw;
            }
            d->attached.loading = false;
            // A refused password leaves the frame with what it held before, and
            // the load hands that back: it is not this document.
            if (!doc.is() || handler->passwordAsked) {
                closeFrame();
                throw failed();
            }
            // The load has closed the document it replaced.
            d->outgoing.clear();
        } else {
            try {
                doc = m_office->desktop()->loadComponentFromURL(url, OUString("_blank"), 0, args);
            } catch (const css::lang::DisposedException &) {
                throw;
            } catch (const css::uno::Exception &) {
                if (handler->passwordAsked)
                    throw failed();
                throw;
            }
            if (doc.is() && handler->passwordAsked) {
                closeOfficeDocument(doc);
                doc.clear();
            }
            if (!doc.is())
                throw failed();
        }
        // A view set up inside the load is a text document's.
        Reference<css::frame::XModel> model = d->attached.model;
        if (!model.is()) {
            model.set(doc, UNO_QUERY_THROW);
            if (!Reference<css::text::XTextDocument>(doc, UNO_QUERY).is()) {
                d->doc = doc;
                d->model = model;
                closeComponent();
                throw Error(what + QStringLiteral("：不是文字文档"));
            }
        }
        d->doc = doc;
        d->model = model;
        if (embedded) {
            controller = d->attached.view.is() ? d->attached.view : model->getCurrentController();
        } else {
            d->frame = model->getCurrentController()->getFrame();
            d->gate = new CommandGate(QPointer<LibreOfficeHost>(this));
            Reference<css::frame::XDispatchProviderInterception>(d->frame, UNO_QUERY_THROW)
                ->registerDispatchProviderInterceptor(
                    Reference<css::frame::XDispatchProviderInterceptor>(d->gate.get()));
        }
        // The filter the file was read with is asked for when first stored.
        if (blank)
            d->filter = OUString("MS Word 97");
    });
    updateGate();
    if (m_mode == Mode::Embedded) {
        if (!d->attached.view.is())
            setUpView(controller);
        else if (!d->attached.zoomKept) // the office puts the document's own zoom back late in the load
            applyViewSettings(controller, d->attached.settings);
        // Turned on again late in every load: off before the curtain lifts.
        hideChrome(true);
        m_dialogs->watch(panel()->window());
    } else {
        applyViewSettings(controller);
    }
    // The settings a click sets again right after the load hold already; once
    // the user can have changed the view (the event loop ran), they are set again.
    m_viewJustApplied = true;
    QTimer::singleShot(0, this, [this] {
        m_viewJustApplied = false;
        d->loadedNames.reset();
    });
    officeCall(m_office, what, [&] {
        // Loading a Word file can leave the document flagged (fields, layout);
        // a read-only one was kept from it inside the load.
        if (!d->neverFlagged) {
            const Reference<css::util::XModifiable> flag
                = d->attached.flag.is() ? d->attached.flag : Reference<css::util::XModifiable>(d->doc, UNO_QUERY_THROW);
            flag->setModified(false);
            if (readOnly)
                d->neverFlagged = neverFlag(flag);
        }
        d->attached = {};
        if (m_updatesOff > 0 && !d->controllersLocked) {
            d->model->lockControllers();
            d->controllersLocked = true;
        }
        if (m_mode == Mode::Embedded)
            static_cast<OfficePanel *>(panel())->setOfficeWindow(d->container);
    });
}

void LibreOfficeHost::ensureScratch()
{
    if (m_scratch && m_scratch->isValid())
        return;
    // Inside the working folder, or named with the process id: either way what
    // a killed run left is removed at the next start (WorkDir::removeLeftovers).
    const QString pattern = WorkDir::path().isEmpty()
                                ? QDir::temp().filePath(WorkDir::LinkFolderPrefix
                                                        + QString::number(QCoreApplication::applicationPid())
                                                        + QStringLiteral("-XXXXXX"))
                                : WorkDir::path() + QStringLiteral("host-XXXXXX");
    m_scratch = std::make_unique<QTemporaryDir>(pattern);
}

OUString LibreOfficeHost::loadUrl(const QString &path)
{
    // Our files are named *.tmp, and without a known suffix the office tries
    // its filters one by one (12-16 ms a load). Loaded through a link named as
    // its bytes say, the file gets that filter first; the office still checks
    // it and goes on to the others when it does not fit. What is stored goes
    // to the file itself.
    const QFileInfo file(path);
    QFile bytes(path);
    const QString suffix = bytes.open(QIODevice::ReadOnly) ? fs::wordSuffixOf(bytes.read(80)) : QString();
    if (suffix.isEmpty() || file.suffix().compare(suffix, Qt::CaseInsensitive) == 0)
        return fileUrl(path);
    ensureScratch();
    // In a folder of their own: no link can stand where a real file does.
    const QString links = m_scratch->filePath(QStringLiteral("links"));
    const QString link = links + QLatin1Char('/') + file.completeBaseName() + QLatin1Char('.') + suffix;
    if (!m_scratch->isValid() || !QDir().mkpath(links))
        return fileUrl(path);
    QFile::remove(link);
    if (!QFile::link(file.absoluteFilePath(), link))
        return fileUrl(path);
    return fileUrl(link);
}

void LibreOfficeHost::onViewAttached(const Reference<css::frame::XFrame> &frame) noexcept
{
    Impl::Attached &attached = d->attached;
    if (!attached.loading || attached.view.is())
        return;
    try {
        const Reference<css::frame::XController> controller = frame->getController();
        const Reference<css::frame::XModel> model
            = controller.is() ? controller->getModel() : Reference<css::frame::XModel>();
        // Anything but a text document is refused once the load is back.
        if (!model.is() || !Reference<css::text::XTextDocument>(model, UNO_QUERY).is())
            return;
        setUpView(controller);
        attached.zoomKept = storedZoom(model) == viewzoom::percentFor(m_panel, m_zoom, m_office->interfaceScale());
        attached.flag.set(model, UNO_QUERY_THROW);
        if (attached.readOnly) {
            attached.flag->setModified(false);
            d->neverFlagged = neverFlag(attached.flag);
        } else {
            // A document for editing gets the pour next: its bookmarks are
            // read here, where a call does not wait on the office.
            d->marks = Reference<css::text::XBookmarksSupplier>(model, UNO_QUERY_THROW)->getBookmarks();
            d->loadedNames = namesOf(d->marks);
        }
        attached.view = controller;
        attached.model = model;
    } catch (...) {
        // Not to be thrown into the office's load: the view is set up after it.
    }
}

OUString LibreOfficeHost::storeFilter() const
{
    static const QStringList keep {QStringLiteral("MS Word 97"), QStringLiteral("MS Word 2007 XML"),
                                   QStringLiteral("writer8"), QStringLiteral("OpenDocument Text Flat XML"),
                                   QStringLiteral("Rich Text Format"), QStringLiteral("Office Open XML Text")};
    if (d->filter.isEmpty() && d->model.is())
        for (const css::beans::PropertyValue &a : d->model->getArgs())
            if (a.Name == "FilterName")
                a.Value >>= d->filter;
    // An empty or unknown file becomes a Word file.
    return keep.contains(qs(d->filter)) ? d->filter : OUString("MS Word 97");
}

void LibreOfficeHost::SaveDocument()
{
    requireDocument();
    if (m_locked) {
        // Nothing can change while locked; only changes from before the lock wait.
        if (m_changedBeforeLock) {
            QFile::remove(m_path);
            if (!QFile::copy(m_source, m_path))
                throw Error(QStringLiteral("无法保存“%1”").arg(m_shownName));
            m_changedBeforeLock = false;
        }
        return;
    }
    officeCall(m_office, QStringLiteral("无法保存“%1”").arg(m_shownName), [&] {
        const OUString filter = storeFilter();
        Reference<css::frame::XStorable>(d->doc, UNO_QUERY_THROW)
            ->storeToURL(fileUrl(m_path), props({prop("FilterName", Any(filter)), prop("Overwrite", Any(true))}));
        Reference<css::util::XModifiable>(d->doc, UNO_QUERY_THROW)->setModified(false);
        d->filter = filter;
    });
    m_source = m_path;
}

void LibreOfficeHost::SaveCopyAs(const QString &path)
{
    requireDocument();
    officeCall(m_office, QStringLiteral("无法保存文档"), [&] {
        Reference<css::frame::XStorable>(d->doc, UNO_QUERY_THROW)
            ->storeToURL(fileUrl(path), props({prop("FilterName", Any(storeFilter())), prop("Overwrite", Any(true))}));
    });
}

void LibreOfficeHost::closeComponent()
{
    m_preview->detach();
    if (!d->doc.is())
        return;
    const Reference<css::lang::XComponent> doc = d->doc;
    if (m_mode == Mode::Embedded && d->frame.is() && !d->outgoing.is()) {
        // The document stays in its frame, out of our hands, until the next
        // load replaces it (a click from one document to the next) or the
        // event loop runs: making and closing a frame for each document cost
        // as much as the load. What it held has been stored or given up, so the
        // office must not ask about it when it goes.
        OfficeProcess::CallGuard guard(m_office);
        bool kept = true;
        try {
            if (d->controllersLocked)
                d->model->unlockControllers();
            // Asked first, and not at all when it cannot be flagged: each call
            // waits for whatever the office is doing.
            const Reference<css::util::XModifiable> modifiable(doc, UNO_QUERY_THROW);
            if (!d->neverFlagged && modifiable->isModified())
                modifiable->setModified(false);
        } catch (const css::uno::Exception &) {
            kept = false;
        }
        if (kept) {
            d->resetDocument();
            d->outgoing = doc;
            if (m_panel)
                static_cast<OfficePanel *>(m_panel.data())->setOfficeWindow({});
            QMetaObject::invokeMethod(this, &LibreOfficeHost::closeOutgoing, Qt::QueuedConnection);
            return;
        }
    }
    // A document that cannot wait goes now; embedded, its frame goes with it.
    d->resetDocument();
    if (m_panel)
        static_cast<OfficePanel *>(m_panel.data())->setOfficeWindow({});
    closeOfficeDocument(doc);
    if (m_mode == Mode::Embedded)
        closeFrame();
    else
        d->reset();
}

void LibreOfficeHost::CloseDocument()
{
    if (auto *p = static_cast<OfficePanel *>(m_panel.data()))
        p->setFocusOnShow(false);
    closeComponent();
    m_path.clear();
    m_source.clear();
    m_locked = false;
    m_changedBeforeLock = false;
}

void LibreOfficeHost::requireEditable() const
{
    requireDocument();
    if (m_locked)
        throw Error(QStringLiteral("文档已锁定，不能修改。"));
}

bool LibreOfficeHost::IsModified()
{
    if (!d->doc.is())
        return false;
    if (m_changedBeforeLock)
        return true;
    if (d->neverFlagged)
        return false;
    return officeCall(m_office, QStringLiteral("无法读取文档状态"), [&] {
        return bool(Reference<css::util::XModifiable>(d->doc, UNO_QUERY_THROW)->isModified());
    });
}

void LibreOfficeHost::ProtectDocument(int on, int kind, const QString &password)
{
    Q_UNUSED(kind); // there is one kind: no editing at all
    requireDocument();
    const bool lock = on != 0;
    if (!lock && m_locked && password != m_lockPassword)
        throw Error(QStringLiteral("密码不正确，文档没有解除保护。"));
    if (lock == m_locked)
        return;
    // The document is shown again from its file, read-only or editable; the
    // file itself is not touched. Changes not yet stored wait in a private
    // copy until the next SaveDocument.
    QString source = m_source;
    bool changed = m_changedBeforeLock;
    if (lock && IsModified()) {
        ensureScratch();
        source = m_scratch->filePath(QStringLiteral("locked.") + QFileInfo(m_path).fileName());
        officeCall(m_office, QStringLiteral("无法锁定文档"), [&] {
            Reference<css::frame::XStorable>(d->doc, UNO_QUERY_THROW)
                ->storeToURL(fileUrl(source), props({prop("FilterName", Any(storeFilter())),
                                                     prop("Overwrite", Any(true))}));
        });
        changed = true;
    }
    const bool screenOff = d->controllersLocked;
    closeComponent();
    d->controllersLocked = false;
    Q_UNUSED(screenOff);
    loadDocument(source, lock);
    m_source = source;
    m_locked = lock;
    m_changedBeforeLock = lock && changed;
    if (lock)
        m_lockPassword = password;
    if (!lock && changed)
        officeCall(m_office, QStringLiteral("无法解除文档的锁定"), [&] {
            Reference<css::util::XModifiable>(d->doc, UNO_QUERY_THROW)->setModified(true);
        });
    updateGate();
    // Shown again in a new window: the keyboard goes along if it was there.
    if (auto *p = static_cast<OfficePanel *>(m_panel.data())) {
        p->setFocusOnShow(!lock && m_openTakesKeyboard);
        if (p->hasFocus())
            p->focusDocument();
    }
}

void LibreOfficeHost::RenewOffice()
{
    if (!m_office->isRenewable() || d->doc.is())
        return;
    m_preview->detach();
    m_dialogs->officeLost();
    d->reset();
    if (!m_office->renew())
        throw Error(m_office->errorString().isEmpty() ? OfficeProcess::notRunningMessage() : m_office->errorString());
}

void LibreOfficeHost::SetScreenUpdating(bool on)
{
    if (!on) {
        if (++m_updatesOff > 1 || !d->doc.is() || d->controllersLocked)
            return;
        officeCall(m_office, QStringLiteral("无法暂停屏幕更新"), [&] { d->model->lockControllers(); });
        d->controllersLocked = true;
        return;
    }
    if (m_updatesOff == 0)
        return;
    if (--m_updatesOff > 0 || !d->doc.is() || !d->controllersLocked)
        return;
    d->controllersLocked = false;
    officeCall(m_office, QStringLiteral("无法恢复屏幕更新"), [&] { d->model->unlockControllers(); });
}

} // namespace cf
