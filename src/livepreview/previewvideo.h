#pragma once

#include "livepreview/paneshapes.h"

#include "core/filesinwriting.h"
#include "device/luinanalysis.h"

#include <QMetaObject>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QWidget>

#include <atomic>
#include <mutex>

class LUDevice;
class LUGroupChannel;
class LUGroupDevice;
class LUVideoScreen;
class PreviewVideoFrame;
class QLUFactory;
class StallWatch;
class VideoScreen;
struct PlayHandle;

// The colour settings of one channel as the device keeps them (parameter
// 508); 16 bytes.
struct VideoColorParam
{
    qint32 size = 16;
    quint32 channelSelection = 0; // see channelSelection()
    quint8 colour = 0, brightness = 0, contrast = 0, saturation = 0;
    quint8 restoreDefaults = 0;
    quint8 sharpness = 0;
    quint8 rangeMode = 0; // low 2 bits, read only
    quint8 reserved = 0;
};
static_assert(sizeof(VideoColorParam) == 16, "VideoColorParam layout");

// The live video pane of one channel: binds a group-tree channel node,
// starts its stream through the device facade into its surface and carries
// the tools of one window (zoom, capture, manual record, sound, colour,
// zero-channel mosaic, analytics overlay). GUI thread; the draw callbacks
// share only the zoom rectangle and the overlay cache, under m_drawMutex.
class PreviewVideo : public QWidget
{
    Q_OBJECT
public:
    explicit PreviewVideo(PreviewVideoFrame *frame, QWidget *parent = nullptr);
    ~PreviewVideo() override;

    void setScreen(LUVideoScreen *screen) { m_screen = screen; }
    void setChannel(LUGroupChannel *channel);
    void setVideoLossState(bool loss);
    // A pane of its own (the map's popup video): no frame, no registry
    // entry, no device notices, no live-view state.
    void setPopupChannel(LUGroupChannel *channel);
    void playPopup();
    void stopPopup();
    int setZeroChannelMode(bool mode);
    // Reads parameter 508; false (values 0) when the read failed.
    bool videoColor(quint8 &colour, quint8 &brightness, quint8 &contrast, quint8 &saturation,
                    quint8 &sharpness, quint8 &rangeMode);
    bool setVideoColor(quint8 colour, quint8 brightness, quint8 contrast, quint8 saturation,
                       quint8 sharpness, quint8 restoreDefaults);
    // Channel selection of a colour record: a bit for channels 0 to 31,
    // 0xFFFF0000 + n from 32 up.
    static quint32 channelSelection(int channelNo);
    // The analytics rules drawn over the video: a store of the channel's
    // rules, or null for none. The device's own rules reach the pane here
    // once the device connection object hands them out.
    void setOverlayRules(const LUInAnalysis *rules);

    LUGroupChannel *channel() const { return m_channel; }
    PreviewVideoFrame *frame() const { return m_frame; }
    VideoScreen *surface() const { return m_surface; }
    QLUFactory *session() const { return m_session; }
    PlayHandle *playHandle() const { return m_playHandle; }
    qint32 playerInstance() const;
    bool isPlaying() const { return m_playing; }
    bool isRecording() const { return m_recording; }
    bool isSoundOpen() const { return m_soundOpen; }
    bool isSoundActive() const { return m_soundActive; }
    bool isZooming() const { return m_zooming; }
    bool isLost() const { return m_lost; }
    // The stream asked for last has shown a picture.
    bool pictureShown() const { return m_pictureShown; }
    // retry: the pane was opened again by the grid after a loss, and an
    // end of this attempt for a reason toasted since the pane last showed
    // a picture is not toasted again (the window says it is retrying). An
    // opening by the operator toasts every end.
    void setRetry(bool retry)
    {
        if (!retry)
            m_toasted.clear();
    }
    int streamType() const { return m_streamType; }
    int proportion() const { return m_proportion; }
    void setProportion(int keepAspect) { m_proportion = keepAspect; }
    QString recordPath() const { return m_recordPath; }
    QRect viewArea() const { return m_viewArea; }

signals:
    void videoStatusChanged();
    // The first picture of a stream asked for, or a picture after none.
    void pictureReturned();
    // The zero-channel mosaic asks the grid to enlarge or restore the
    // pane's window.
    void maximizeOrRestoreRequest();

public slots:
    void play();
    void stop();
    void zoom();
    void capture();
    void record();
    void switchRecord();
    void openOrCloseSound();
    void openSound();
    void closeSound();
    void openSoundSwitchVideo();
    void closeSoundSwitchVideo();
    void setMainStream(int type);
    void deviceLoginState(bool loggedIn);
    void notifyvideolossState(int channelNo, bool loss);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    void stopInternal(bool keepChannel);
    void stopFrame();
    // The stream will bring no more pictures: the window gives the channel
    // back with the toast of that end, and the grid waits for its device.
    void loseStream(int text, bool overload = false);
    bool hasPlayer() const;
    void watchDevice(LUDevice *device);
    void registerOverlay();
    bool queryVideoColor();
    void zeroChannelReply(const QByteArray &reply);
    void sendZeroChannelCommand(quint8 show, quint8 channelNo);
    void endRecording();
    void connectSound();
    void disconnectSound();

    static void onDrawZoom(QPainter *painter, int32_t width, int32_t height, void *user,
                           int32_t frameWidth, int32_t frameHeight);
    static void onDrawOverlay(QPainter *painter, int32_t width, int32_t height, void *user,
                              int32_t frameWidth, int32_t frameHeight);
    static void videoColorElement(const void *data, void *user);
    void drawOverlay(QPainter *painter, int width, int height, int frameWidth, int frameHeight);

    PreviewVideoFrame *m_frame;
    LUVideoScreen *m_screen = nullptr;
    VideoScreen *m_surface;
    LUGroupChannel *m_channel = nullptr;
    QPointer<LUGroupDevice> m_groupDevice;
    QPointer<LUDevice> m_device;
    QLUFactory *m_session = nullptr;
    PlayHandle *m_playHandle = nullptr;
    StallWatch *m_stallWatch;
    int m_channelNo = 0;
    int m_streamType = 0;
    int m_family = -1;
    bool m_playing = false;
    bool m_keepChannel = false;
    bool m_lost = false;
    bool m_pictureShown = false;
    // The ends toasted since the pane last showed a picture.
    QSet<int> m_toasted;
    bool m_recording = false;
    bool m_soundOpen = false;
    bool m_soundActive = false;
    bool m_zooming = false;
    bool m_zeroChannelMode = false;
    int m_proportion = 0;
    // The user value of the stream's request: a notice of an earlier stream
    // of this pane (before a stream switch) must not end the current one.
    qintptr m_playSerial = 0;
    // The device's login the stream was asked in.
    quint32 m_playLogin = 0;
    QString m_recordPath;
    FilesInWriting::Hold m_recordWriting;
    QRect m_viewArea{QPoint(0, 0), QPoint(-1, -1)};
    QPoint m_dragStart;
    QPoint m_lastPress;
    VideoColorParam m_colour;
    QMetaObject::Connection m_loginConnection;
    QMetaObject::Connection m_soundConnection;

    // Shared with the draw callbacks.
    mutable std::mutex m_drawMutex;
    bool m_dragging = false;
    QRect m_dragRect{QPoint(0, 0), QPoint(-1, -1)};
    const LUInAnalysis *m_overlayRules = nullptr;
    std::atomic<bool> m_overlay{false};
    paneshapes::Overlay m_overlayCache;
    int m_overlayKey[4] = {-1, -1, -1, -1};
};
