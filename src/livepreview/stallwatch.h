#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

// Tells when a live stream stops bringing pictures. An end that the device
// or the connection reports arrives as a status notice; a stream whose
// connection stays open but carries nothing (a recorder gone without the
// session noticing yet, a stream held by the device) is noticed only by its
// count of pictures standing still, and its window would show the last
// picture as if it were live.
class StallWatch : public QObject
{
    Q_OBJECT
public:
    // How long the count may stand still. Live streams bring 25 pictures a
    // second; a loaded machine delays their decoding by a fraction of that.
    static constexpr int StallMs = 4000;
    static constexpr int CheckMs = 500;

    explicit StallWatch(QObject *parent = nullptr);

    // progress: a count that grows while pictures come; read on the GUI
    // thread.
    void start(std::function<qint64()> progress);
    void stop();
    bool isActive() const { return m_timer.isActive(); }

signals:
    void stalled();
    // The count moved for the first time since start(): pictures come.
    void moving();

private:
    void check();

    QTimer m_timer;
    std::function<qint64()> m_progress;
    qint64 m_last = 0;
    bool m_moved = false;
    QElapsedTimer m_since;
};
