#include "records/Progress.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QKeyEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <memory>

namespace cf {

namespace {

// A loop that steps thousands of times would otherwise spend its time drawing.
constexpr qint64 RepaintIntervalMs = 30;

class TProgressForm : public QWidget
{
public:
    // Above the main window when there is one (and only above our windows),
    // else above everything. Only a dialog's window tells the window manager
    // whose it is (WM_TRANSIENT_FOR); a plain one is stacked as any other.
    explicit TProgressForm(QWidget *owner)
        : QWidget(nullptr, (owner ? Qt::Dialog : Qt::Window | Qt::WindowStaysOnTopHint) | Qt::FramelessWindowHint)
    {
        setObjectName(QStringLiteral("TProgressForm"));
        setWindowTitle(QStringLiteral("进度显示"));
        setFixedSize(360, 81);
        QFont f(QStringLiteral("宋体"));
        f.setPixelSize(12);
        setFont(f);

        // Without a border of its own the window needs a frame to stand out.
        auto *panel = new QFrame(this);
        panel->setObjectName(QStringLiteral("Panel1"));
        panel->setGeometry(rect());
        panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
        panel->setAutoFillBackground(true);

        lblTitle = label(panel, QStringLiteral("lblTitle"), QStringLiteral("lblTitle"), 8, 10, 344);
        lblListTitle = label(panel, QStringLiteral("lblListTitle"), QStringLiteral("请稍候..."), 8, 31, 270);
        LblThru = label(panel, QStringLiteral("LblThru"), QString(), 283, 31, 360 - 283 - 2);

        ProgressBar = new QProgressBar(panel);
        ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
        ProgressBar->setGeometry(8, 51, 344, 20);
        ProgressBar->setTextVisible(false);
        setMaximum(0);

        // Not a child of the owner: disabling the owner would disable this window too.
        if (owner && owner->windowHandle()) {
            winId();
            windowHandle()->setTransientParent(owner->windowHandle());
        }
    }

    // The bar of a maximum of 0 would turn into a busy indicator; it stays empty instead.
    void setMaximum(int max)
    {
        m_max = std::max(0, max);
        m_position = std::clamp(m_position, 0, m_max);
        syncBar();
    }
    int maximum() const { return m_max; }
    int position() const { return m_position; }
    void setPosition(int value)
    {
        m_position = std::clamp(value, 0, m_max);
        syncBar();
    }
    void setPercent(double ratio)
    {
        LblThru->setText(QStringLiteral("已完成：%1%").arg(qRound(ratio * 100.0)));
    }

    void repaintNow()
    {
        repaint();
        m_sinceRepaint.start();
    }
    // Draws at once when the last drawing is old enough, else soon.
    void repaintThrottled()
    {
        if (!m_sinceRepaint.isValid() || m_sinceRepaint.elapsed() >= RepaintIntervalMs)
            repaintNow();
        else
            update();
    }

    // A loop that can end early: a button below the bar (and Esc) asks it to stop.
    void addStopButton(const QString &caption)
    {
        if (stopButton)
            return;
        setFixedSize(360, 109);
        findChild<QFrame *>(QStringLiteral("Panel1"))->setGeometry(rect());
        stopButton = new QPushButton(caption, findChild<QFrame *>(QStringLiteral("Panel1")));
        stopButton->setObjectName(QStringLiteral("BtnStop"));
        stopButton->setGeometry(360 - 8 - 80, 77, 80, 24);
        QObject::connect(stopButton, &QPushButton::clicked, stopButton, [this] { requestStop(); });
        stopButton->show();
    }
    void requestStop()
    {
        stopRequested = true;
        if (stopButton)
            stopButton->setEnabled(false);
        lblListTitle->setText(QStringLiteral("正在停止，当前文档完成后结束……"));
    }

    QPushButton *stopButton = nullptr;
    bool stopRequested = false;
    QLabel *lblTitle = nullptr;
    QLabel *lblListTitle = nullptr;
    QLabel *LblThru = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QList<QPointer<QWidget>> disabled;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (stopButton && event->key() == Qt::Key_Escape)
            requestStop();
        else
            QWidget::keyPressEvent(event);
    }

private:
    static QLabel *label(QWidget *parent, const QString &name, const QString &text, int x, int y, int w)
    {
        auto *l = new QLabel(text, parent);
        l->setObjectName(name);
        l->setGeometry(x, y, w, 16);
        return l;
    }
    void syncBar()
    {
        ProgressBar->setRange(0, std::max(1, m_max));
        ProgressBar->setValue(m_max == 0 ? 0 : m_position);
    }

    int m_max = 0;
    int m_position = 0;
    QElapsedTimer m_sinceRepaint;
};

std::unique_ptr<TProgressForm> &form()
{
    static std::unique_ptr<TProgressForm> instance;
    return instance;
}

bool haveWidgets()
{
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}

QWidget *mainWindow()
{
    QWidget *fallback = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        if (qobject_cast<QMainWindow *>(w))
            return w;
        if (!fallback && w->isWindow() && w != form().get())
            fallback = w;
    }
    return fallback;
}

void centre(QWidget *w)
{
    QRect area;
    if (QWidget *owner = mainWindow())
        area = owner->frameGeometry();
    else if (QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid())
        w->move(area.center() - QPoint(w->width() / 2, w->height() / 2));
}

void disableOthers(TProgressForm &f)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w == &f || !w->isWindow() || !w->isVisible() || !w->isEnabled())
            continue;
        w->setEnabled(false);
        f.disabled << w;
    }
}

void pump()
{
    QCoreApplication::processEvents();
}

class WindowProgress : public ProgressView
{
public:
    void show(const QString &title, int max) override
    {
        if (!haveWidgets())
            return;
        static const bool cleanupRegistered = [] {
            // A window still up when the application ends goes before the application does.
            qAddPostRoutine([] { form().reset(); });
            return true;
        }();
        Q_UNUSED(cleanupRegistered);
        bool fresh = false;
        if (!form()) {
            // Over a modal dialog the run was started from, not under it.
            QWidget *modal = QApplication::activeModalWidget();
            form() = std::make_unique<TProgressForm>(modal ? modal : mainWindow());
            fresh = true;
        }
        TProgressForm &f = *form();
        f.lblTitle->setText(title);
        f.setMaximum(max);
        if (fresh)
            centre(&f);
        f.show();
        f.raise();
        disableOthers(f);
        f.repaintNow();
    }

    void close() override
    {
        if (!form())
            return;
        std::unique_ptr<TProgressForm> f = std::move(form());
        f->hide();
        // Pumped while the other windows are still disabled: a command deferred
        // until they are enabled (ending the session) must not run inside the
        // command that showed the progress, deleting its window under it.
        pump();
        for (const QPointer<QWidget> &w : std::as_const(f->disabled)) {
            if (w)
                w->setEnabled(true);
        }
    }

    void setPosition(int value) override
    {
        if (!form())
            return;
        TProgressForm &f = *form();
        f.setPosition(value);
        if (f.maximum() != 0)
            f.setPercent(double(value) / f.maximum());
        f.repaintThrottled();
    }

    void step(int count) override
    {
        if (!form())
            return;
        TProgressForm &f = *form();
        f.setPosition(f.position() + count);
        if (f.maximum() != 0)
            f.setPercent(double(f.position()) / f.maximum());
        f.repaintThrottled();
    }

    void setTitle(const QString &text) override
    {
        if (!form())
            return;
        form()->lblTitle->setText(text);
        form()->repaintThrottled();
        pump();
    }

    void setDetail(const QString &text) override
    {
        if (!form())
            return;
        form()->lblListTitle->setText(text);
        form()->repaintThrottled();
        pump();
    }

    void setTitleMax(const QString &text, int max) override
    {
        if (!form())
            return;
        form()->lblTitle->setText(text);
        form()->setMaximum(max);
        form()->repaintThrottled();
        pump();
    }
};

} // namespace

void InstallProgressWindow()
{
    static WindowProgress window;
    SetProgressView(&window);
}

void SetProgressStoppable(const QString &caption)
{
    if (!form())
        return;
    form()->addStopButton(caption);
    centre(form().get());
    form()->repaintNow();
}

bool ProgressStopRequested()
{
    if (!form())
        return false;
    pump();
    // The pump may have run another loop's CloseProgress.
    return form() && form()->stopRequested;
}

} // namespace cf
