#include "project/HistoryTrimmer.h"

#include "base/Error.h"
#include "data/RecordHistory.h"

namespace cf {

HistoryTrimmer::HistoryTrimmer(const QString &projectPath, int percent, QObject *parent)
    : QObject(parent), m_path(projectPath), m_percent(percent)
{
    m_timer.setInterval(IntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &HistoryTrimmer::start);
    m_timer.start();
}

HistoryTrimmer::~HistoryTrimmer()
{
    wait();
}

void HistoryTrimmer::start()
{
    if (m_running->exchange(true))
        return;
    if (m_thread.joinable())
        m_thread.join();
    m_thread = std::thread([path = m_path, percent = m_percent, running = m_running] {
        try {
            history::trimFile(path, percent);
        } catch (...) {
            // Another writer held the file too long, or it went: the next run tries again.
        }
        *running = false;
    });
}

void HistoryTrimmer::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace cf
