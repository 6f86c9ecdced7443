#pragma once

#include <QWidget>

#include <functional>

class QTimer;

namespace cf {

// The start-up picture shown while the office process starts.
class TFrmSplash : public QWidget
{
    Q_OBJECT
public:
    static constexpr int MinimumShowMs = 700;

    explicit TFrmSplash(QWidget *parent = nullptr);

    // Processes events until the splash has been up for MinimumShowMs. Work
    // given runs once meanwhile, when the picture is on screen (or the time is
    // up), outside any event; a work longer than the time makes the wait longer.
    void waitMinimum(const std::function<void()> &meanwhile = {});
    bool timerFired() const { return m_fired; }

signals:
    void shownOnScreen();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer *m_timer = nullptr;
    bool m_fired = false;
    bool m_onScreen = false;
};

} // namespace cf
