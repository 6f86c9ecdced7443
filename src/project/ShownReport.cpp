/*
 * Writes a steady-clock time to standard error when a watched widget first paints. Each watch call
 * hangs a Report on its widget as an event filter; the filter detaches at the first paint that
 * counts, prints from the event loop and deletes itself.
 */
#include "project/ShownReport.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QTimer>
#include <QTreeView>

#include <chrono>
#include <cstdio>

namespace cf::shownreport {

namespace {

bool wanted()
{
    static const bool on = !qEnvironmentVariableIsEmpty("CHENGFENG_TREE_SHOWN");
    return on;
}

class Report : public QObject
{
public:
    Report(QWidget *painted, const char *what, QTreeView *tree)
        : QObject(painted), m_what(what), m_tree(tree)
    {
        painted->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A tree with no model or no top-level rows keeps the filter waiting; with a null tree the
        // first paint counts.
        if (event->type() != QEvent::Paint || (m_tree && (!m_tree->model() || m_tree->model()->rowCount() == 0)))
            return false;
        watched->removeEventFilter(this);
        // From the event loop: the paint has been flushed to the screen by then.
        QTimer::singleShot(0, this, [this] {
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::steady_clock::now().time_since_epoch()).count();
            std::fprintf(stderr, "%s %lld\n", m_what, static_cast<long long>(ns));
            std::fflush(stderr);
            deleteLater();
        });
        return false;
    }

private:
    const char *m_what;
    QTreeView *m_tree;
};

} // namespace

void watchMainWindow(QWidget *window)
{
    if (wanted())
        new Report(window, "window-shown", nullptr);
}

void watchProjectTree(QTreeView *tree)
{
    // A scroll area's paint events go to its viewport, so the filter sits there.
    if (wanted())
        new Report(tree->viewport(), "tree-shown", tree);
}

} // namespace cf::shownreport
