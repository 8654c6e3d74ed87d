#pragma once

#include <QObject>
#include <QString>

class FreeDiskSpace;

// Watches the volume of the client's video folder from a thread of its own:
// every 20 s, below the free-space reserve ("file/DiskFree") it asks for a
// toast, and below 300 MB it asks the live view to stop its manual records.
class LULocalDiskInfo : public QObject
{
    Q_OBJECT
public:
    // The watcher the main window moves to its thread.
    static LULocalDiskInfo *instance();
    // Reads space from source (not owned), or from the process-wide source
    // when null.
    explicit LULocalDiskInfo(FreeDiskSpace *source = nullptr, QObject *parent = nullptr);

    // Free and total megabytes of the volume holding path; 0 when unknown.
    qint64 freeSpaceMB(const QString &path) const;
    qint64 driveSpaceMB(const QString &path) const;

    // Emits the requests for path's volume; true when below the reserve.
    // An unknown free space (0) warns of nothing.
    bool checkFreeSpace(const QString &path);

    bool isWorking() const { return m_timerId != 0; }

    static constexpr qint64 StopRecordBelowMB = 300;
    static constexpr int PeriodMs = 20000;

signals:
    // Both carry the folder whose volume runs full; receivers ignore it.
    void showMessageRequest(const QString &drive);
    void stopRecordRequest(const QString &drive);

public slots:
    void doWork();
    void wmQuit();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    FreeDiskSpace *source() const;

    FreeDiskSpace *m_source = nullptr;
    int m_timerId = 0;
};
