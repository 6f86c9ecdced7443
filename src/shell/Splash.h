#pragma once

#include <QWidget>

class QTimer;

namespace cf {

// The start-up picture shown while the office process starts.
class TFrmSplash : public QWidget
{
    Q_OBJECT
public:
    static constexpr int MinimumShowMs = 700;

    explicit TFrmSplash(QWidget *parent = nullptr);

    // Processes events until the splash has been up for MinimumShowMs.
    void waitMinimum();
    bool timerFired() const { return m_fired; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer *m_timer = nullptr;
    bool m_fired = false;
};

} // namespace cf
