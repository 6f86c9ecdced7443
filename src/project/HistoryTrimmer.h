#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>

namespace cf {

// Lets go of the versions the retention rule no longer keeps, on a thread and
// a connection of its own, a few versions per transaction: a store of the
// window waits for one of them at most, never for the whole trim. Runs when
// the project opens and then now and again while it stays open.
class HistoryTrimmer : public QObject
{
    Q_OBJECT
public:
    HistoryTrimmer(const QString &projectPath, int percent, QObject *parent = nullptr);
    ~HistoryTrimmer() override;

    // Starts a trim unless one is running.
    void start();
    // Waits for the running trim (the window's close).
    void wait();

    static constexpr int IntervalMs = 15 * 60 * 1000;

private:
    QString m_path;
    int m_percent;
    QTimer m_timer;
    std::thread m_thread;
    std::shared_ptr<std::atomic<bool>> m_running = std::make_shared<std::atomic<bool>>(false);
};

} // namespace cf
