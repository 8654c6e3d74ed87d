#pragma once

#include "device/devicerequests.h"

#include <QDate>
#include <QObject>
#include <QTime>

class LUDevice;
class LUGroupChannel;
class QLUFactory;
class QTimer;

// What a synchronous group needs of the playback page: its windows (by
// position), their rows on the time ruler and the shared pointer. The page
// implements it over its windows and ruler.
class SyncWindows
{
public:
    virtual ~SyncWindows() = default;
    virtual int windowCount() const = 0;
    // The channel a window shows, or null.
    virtual LUGroupChannel *channel(int window) const = 0;
    // Records of the window's day on its ruler row.
    virtual int recordCount(int window) const = 0;
    virtual bool isPlaying(int window) const = 0;
    // The window attaches its record stream to the group's player.
    virtual void joinGroup(int window, PlayHandle *group) = 0;
    virtual void stopWindow(int window) = 0;
    // Moves the window's own record stream to the device time.
    virtual void seekWindow(int window, qint64 timeUs) = 0;
    virtual void showPlayedTime(int window) = 0;
    // The shared pointer of the ruler: running or not, and its time.
    virtual void setSharedPointer(bool running, const QTime &time) = 0;
};

// One play instance on one device that every window of the page joins, so
// all run on one clock; the window with the highest position that has
// records leads. The page's transport buttons act on it while it is open.
class PlaybackSyncGroup : public QObject
{
    Q_OBJECT
public:
    static constexpr int PointerIntervalMs = 1000;
    // Byte of the device information with the device's playback-control kind.
    static constexpr int InfoPlaybackControl = 282;

    enum class StartResult { Started, NothingToPlay, TwoDevices, DeviceRefused };

    explicit PlaybackSyncGroup(SyncWindows *windows, QObject *parent = nullptr);
    ~PlaybackSyncGroup() override;

    bool isOpen() const { return m_instance != nullptr; }
    int mode() const { return m_mode; }
    int leadWindow() const { return m_leadWindow; }
    int controlKind() const { return m_controlKind; }
    LUDevice *device() const { return m_device; }
    QDate day() const { return m_day; }
    PlayHandle *instance() const { return m_instance; }
    QLUFactory *session() const { return m_session; }

    // Opens the group over the windows with records and starts it; windows
    // of two devices are refused with a toast.
    StartResult start(const QDate &day);
    // Transport of an open group; nothing without one.
    void play();
    void pause();
    void faster();
    void slower();
    // Moves every window to the time of the group's day; a paused group
    // stays paused.
    void seek(const QTime &time);
    void stop();

signals:
    // The group's play mode changed (2 when it closed).
    void modeChanged(int mode);
    // The group closed by itself (the records ended).
    void closed();

protected:
    void customEvent(QEvent *event) override;

private:
    void setMode(int mode, int extra);
    void movePointer();

    SyncWindows *const m_windows;
    PlayHandle *m_instance = nullptr;
    QLUFactory *m_session = nullptr;
    LUDevice *m_device = nullptr;
    int m_mode = 2;
    int m_leadWindow = -1;
    int m_controlKind = 0;
    QDate m_day;
    QTimer *m_pointerTimer = nullptr;
};
