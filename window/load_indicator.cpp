#include "load_indicator.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QTimerEvent>

#include <algorithm>

namespace velmora {

namespace {

constexpr int kSteps = 1000;
constexpr int kSweepPixelsPerSecond = 120;

// Drawn by hand rather than by the style: a framed bar four pixels high is mostly frame, and
// over a photo a plain strip reads best. Still a QProgressBar, so a screen reader hears it.
class ThinBar : public QProgressBar {
public:
    explicit ThinBar(QWidget *parent) : QProgressBar(parent)
    {
        setTextVisible(false);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        m_shown.start();
        QProgressBar::showEvent(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, 96)); // the picture shows dimly through
        const QColor fill = palette().color(QPalette::Active, QPalette::Highlight);
        if (maximum() > minimum()) {
            const auto filled = qint64(width()) * (value() - minimum()) / (maximum() - minimum());
            painter.fillRect(QRect(0, 0, int(filled), height()), fill);
            return;
        }
        const int stripe = width() / 4;
        const auto travelled = m_shown.elapsed() * kSweepPixelsPerSecond / 1000;
        const int at = int(travelled % (width() + stripe)) - stripe;
        painter.fillRect(QRect(at, 0, stripe, height()), fill);
    }

private:
    QElapsedTimer m_shown;
};

} // namespace

LoadIndicator::LoadIndicator(QWidget *box) : QObject(box), m_bar(new ThinBar(box))
{
    m_bar->setObjectName(QStringLiteral("loadProgress"));
    m_bar->setAccessibleName(QStringLiteral("Загрузка фото"));
    m_bar->setGeometry(0, box->height() - kBarHeight, box->width(), kBarHeight);
    m_bar->hide();
}

LoadIndicator::~LoadIndicator() { stop(); }

void LoadIndicator::start(std::function<LoadProgress()> progress)
{
    if (!isRunning())
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_progress = std::move(progress);
    if (m_bar->isHidden()) {
        m_timer.start(kShowAfterMs, this);
    } else { // a load that replaces a slow one: the bar stays, from its start
        m_timer.start(kRefreshMs, this);
        refresh();
    }
}

void LoadIndicator::stop()
{
    if (!isRunning())
        return;
    m_progress = nullptr;
    m_timer.stop();
    m_bar->hide();
    QGuiApplication::restoreOverrideCursor();
}

void LoadIndicator::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer.timerId())
        return QObject::timerEvent(event);
    if (m_bar->isHidden()) {
        m_timer.start(kRefreshMs, this);
        refresh();
        m_bar->show();
        m_bar->raise();
        return;
    }
    refresh();
}

void LoadIndicator::refresh()
{
    const LoadProgress now = m_progress();
    if (now.total <= 0) {
        m_bar->setRange(0, 0);
        m_bar->update(); // the stripe moves on
        return;
    }
    m_bar->setRange(0, kSteps);
    m_bar->setValue(int(std::clamp(now.done, std::int64_t{0}, now.total) * kSteps / now.total));
}

} // namespace velmora
