/*
 * Polls a caller's count on a timer and times how long it stands still: start() takes the
 * baseline, and check() restarts the clock at each change.
 */
#include "livepreview/stallwatch.h"

StallWatch::StallWatch(QObject *parent) : QObject(parent)
{
    m_timer.setInterval(CheckMs);
    connect(&m_timer, &QTimer::timeout, this, &StallWatch::check);
}

void StallWatch::start(std::function<qint64()> progress)
{
    m_progress = std::move(progress);
    m_last = m_progress ? m_progress() : 0;
    m_moved = false;
    m_since.start();
    m_timer.start();
}

void StallWatch::stop()
{
    m_timer.stop();
    m_progress = nullptr;
}

void StallWatch::check()
{
    if (!m_progress) {
        m_timer.stop();
        return;
    }
    const qint64 now = m_progress();
    if (now != m_last) {
        m_last = now;
        m_since.start();
        if (!m_moved) {
            m_moved = true;
            emit moving();
        }
        return;
    }
    if (m_since.elapsed() < StallMs)
        return;
    // Stops before signalling, so that a slot may call start() at once without its new watch being
    // stopped here.
    stop();
    emit stalled();
}
