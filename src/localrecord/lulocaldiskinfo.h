#pragma once

#include <QObject>
#include <QSet>
#include <QString>

// Watches the free space of the drives that hold the record folders, in a
// thread of its own: every 20 s while it works, and a drive that drops
// below the configured limit is reported once until it has room again.
class LULocalDiskInfo : public QObject
{
    Q_OBJECT
public:
    // The one watcher; made on first use, kept until the process ends.
    static LULocalDiskInfo *instance();

    // Check interval in milliseconds (20000); tests shorten it. Takes
    // effect at the next doWork().
    static void setCheckInterval(int ms);

    bool isWorking() const { return m_timerId != 0; }

    // One round of checks, as the timer runs it.
    void checkOnce();

signals:
    // A record folder whose drive fell below the free-space limit.
    void showMessageRequest(QString path);

public slots:
    void doWork();
    void wmQuit();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    LULocalDiskInfo() = default;

    int m_timerId = 0;
    QSet<QString> m_reported;
};
