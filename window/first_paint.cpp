#include "first_paint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace velmora {

namespace {

// A child of the window: gone with it, taking the filter, the timer and the queued call along.
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget &window, std::function<void()> work) : QObject(&window), m_work(std::move(work))
    {
        window.installEventFilter(this);
        QTimer::singleShot(kLatestMs, this, [this] { run(); });
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            QMetaObject::invokeMethod(this, [this] { run(); }, Qt::QueuedConnection);
        return false;
    }

private:
    static constexpr int kLatestMs = 1000;

    void run()
    {
        if (!m_work)
            return;
        const std::function<void()> work = std::exchange(m_work, nullptr);
        deleteLater();
        work();
    }

    std::function<void()> m_work;
};

} // namespace

void AfterFirstPaint(QWidget &window, std::function<void()> work) { new FirstPaint(window, std::move(work)); }

} // namespace velmora
