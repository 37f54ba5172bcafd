// What the window shows while a photo loads: the wait cursor at once, and once the load has taken
// 150 ms a thin bar across the bottom of the picture box, over the previous picture, which stays
// until the new one is read completely. A quick load shows no bar, so nothing flickers.
//
//   LoadIndicator indicator(ui.Image1);
//   indicator.start([&load] { return load.progress(); });   // polled while the bar shows
//   indicator.stop();                                       // bar hidden, cursor back
//
// The bar runs from the left as the reader reports rows or bytes done of the total; before its
// first report a short stripe sweeps across it instead.
#pragma once

#include "background_load.h"

#include <QBasicTimer>
#include <QObject>
#include <QProgressBar>

#include <functional>

namespace velmora {

class LoadIndicator : public QObject {
public:
    static constexpr int kShowAfterMs = 150;
    static constexpr int kRefreshMs = 40;
    static constexpr int kBarHeight = 4;

    explicit LoadIndicator(QWidget *box);
    ~LoadIndicator() override;

    void start(std::function<LoadProgress()> progress);
    void stop();
    bool isRunning() const { return static_cast<bool>(m_progress); }

    QProgressBar *bar() const { return m_bar; }

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void refresh();

    QProgressBar *m_bar;
    QBasicTimer m_timer;
    std::function<LoadProgress()> m_progress;
};

} // namespace velmora
