#pragma once

#include "livepreview/previewvideoframe.h"
#include "liveview/mainviewstatus.h"

// The signals and slots carry these nodes; moc needs them whole.
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "device/reopenpacing.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QModelIndex>
#include <QPointer>
#include <QTimer>
#include <QVector>
#include <QWidget>

#include <functional>
#include <memory>

class LUDevice;
class LUGroup;
class LUGroupChannel;
class LUGroupDevice;
class LUVideoScreenLayout;
class PreviewVideoFrame;
class QAction;
class QGridLayout;
class QMenu;
class QStackedWidget;
class ScreenFramesView;
class VideoControlBarManager;

// The grid of video windows of one live-view page: one frame per window it
// has ever shown (never more than MaxFrames), a page of them laid out by the
// split layout in force, one selected frame, one window enlarged and back,
// full screen and back, opening channels, devices and groups into frames,
// drops from the group tree, commands for one or all windows, and the
// channels it showed saved and restored. Frames are never deleted while the
// grid lives, so window w is always frames()[w]. GUI thread.
class LUVideoScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr int MaxFrames = 128;
    static constexpr int RelayLimitMs = 180000;
    static constexpr int RestoreDelayMs = 600;
    // How the grid last opened channels; its panes read it when the player
    // reports a shortage.
    enum OpeningKind { OpenedGroup = 1, OpenedDevice = 2, OpenedChannel = 3 };

    explicit LUVideoScreen(QWidget *parent = nullptr);
    ~LUVideoScreen() override;

    const QVector<PreviewVideoFrame *> &frames() const { return m_frames; }
    PreviewVideoFrame *selectedVideo() const { return m_selected; }
    int firstShownWindow() const { return m_firstShown; }
    LUVideoScreenLayout *chosenLayout() const { return m_chosenLayout; }
    LUVideoScreenLayout *layoutInForce() const { return m_layoutInForce; }
    bool isEnlarged() const;
    VideoControlBarManager *controlBarManager() const { return m_manager; }
    int lastOpeningKind() const { return m_lastOpeningKind; }
    void setLastOpeningKind(int kind) { m_lastOpeningKind = kind; }
    // IDs of the channels a stop of all previews put aside for reopening.
    QList<qint64> channelsToReopen() const { return m_reopenIds; }
    // IDs of the channels that wait for their device's next login, each
    // with the window it showed (or was restored to).
    QHash<qint64, int> waitingChannels() const { return m_waiting; }
    // How often planned reopenings are looked at, and the rest the machine
    // gets before a window the player gave up on for overload opens again.
    static constexpr int ReopenCheckMs = 100;
    static constexpr int OverloadRestMs = 10000;
    QTimer *relayTimer() { return &m_relayTimer; }

    int pageOf(const PreviewVideoFrame *frame) const;
    int lastUsedIndex() const;
    int pageCount() const;
    void goToPage(int page);
    bool isAllFree() const;
    void hideControlBar();

    void getStatus(MainviewStatus &status) const;
    void restoreStatus(const MainviewStatus &status);

    void openAllGroups();
    bool checkPlaybackPage();
    void switchAllSound(bool soundOn);
    void closeOtherSoundSwitches();
    void switchAllRecord(bool recording);
    void captureAll();
    void setAllStreamType(int type);

signals:
    void curVideoStatusChanged(PreviewVideoFrame *frame);
    void syncGroupTreeRequest(const QModelIndex &index);
    void openAllChannelRequest(LUGroupDevice *device, const QModelIndex &index);
    void openChannelRequest(LUGroupChannel *channel, const QModelIndex &index);
    void updatePageInfoRequest(const QString &text);
    void ChangeScreenLayoutRequest(int windowCount);

public slots:
    void setLayout(LUVideoScreenLayout &layout);
    int restoreLayout(int begin);
    int restoreLayout();
    void openGroupRequest(LUGroup *group, const QModelIndex &index);
    void openDeviceRequest(LUGroupDevice *groupDevice, const QModelIndex &index);
    void openChannel(LUGroupChannel *channel);
    void openChannels(const QList<LUGroupChannel *> &channels, int layoutIndex);
    void openChannels(const QList<LUGroupChannel *> &channels);
    void dofullOrRestoreScreen();
    void stopAllPreview();
    void stopCurPreview();
    void nextScreenPage();
    void switchRecord();
    void openPtzPanel();
    void lastScreenPage();
    void startCapture();
    void startOrStopRecord();
    void syncGroupTree();
    void setSelectedVideo(PreviewVideoFrame *frame);
    void maxmizeOrRestoreVideo(bool skipZeroChannel);
    void maxmizeOrRestoreVideo();
    void doSwitchVideoFrame(PreviewVideoFrame *first, PreviewVideoFrame *second);
    void doPreviewStoped(PreviewVideoFrame *frame);
    void doVideoStatusChanged();
    void updatePageInfo();
    int getOpenedVideoCount() const;
    void doRestorePreview();
    void openAllVideosSound();
    void closeAllVideosSound();
    void doVideoModeSwicthClicked();
    void StartAllVideoRecord();
    void StopAllVideoRecord();
    void StartAllVideoCapture();
    void restoreOpenChannels(int layoutIndex);
    void MutexStopAllPreview();
    void doStopRelayPreview();
    void onStopRecord(const QString &text);
    // A stream ended by itself: its channel waits for its device and is
    // tried again on the pace of the device connections (after a rest when
    // the player was overloaded), whatever the device's login state.
    void doStreamLost(PreviewVideoFrame *frame, LUGroupChannel *channel, bool loggedInSince,
                      bool overload);
    // The channels of a device that logged in: those waiting here open
    // again, in their own window when it is free.
    void openWaitingChannels(const QList<LUGroupChannel *> &channels);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // Grows the frame list to hold window w; false when w lies beyond the
    // grid's MaxFrames windows.
    bool ensureFrame(int w);
    // The device side sees the frames in their current order.
    void syncView();
    int windowCount() const;
    void layOutPage(int begin, int end);
    void sendShownChannels(int begin, int end);
    void setBorder(PreviewVideoFrame *frame, const QString &style);
    void selectionBorder(PreviewVideoFrame *frame);
    void enlargeOrRestore();
    void restartRelayLimit(const LUGroupChannel *channel);
    bool channelAllowed(const LUGroupChannel *channel) const;
    void toastRefused(const QList<LUGroupChannel *> &refused, const QString &tail,
                      const QString &extra = {});
    void askNewPassword(LUDevice *device);
    bool takeTreeDrag(QDropEvent *event);
    PreviewVideoFrame *frameAt(const QPoint &gridPos) const;
    void selectFrameAt(const QPoint &gridPos);
    void openChannelInVideo(const StreamStatus &status);
    void bindChannels(const QList<LUGroupChannel *> &channels, int layoutIndex,
                      PreviewVideoFrame::Opening opening);
    LUGroupChannel *channelById(qint64 id) const;
    void rememberForReopen(const LUGroupChannel *channel);
    void waitForLogin(LUGroupChannel *channel, int window);
    void reopenDue();
    // The line of state of every empty window whose channel waits.
    void showWaitingStates();
    // The window a waiting channel opens in: its own when free, else the
    // first free one within the grid's limit; -1 when none is.
    int windowForWaiting(int own);
    void buildMenu();
    void stopFrames(bool rememberChannels);
    void forEachBound(const std::function<void(PreviewVideoFrame *)> &act) const;
    void afterAllCommand();
    void setAllSound(bool open);
    void toggleRecordWhere(bool recording);

    PreviewVideoFrame *m_selected = nullptr;
    QStackedWidget *m_pageStack = nullptr;
    LUVideoScreenLayout *m_chosenLayout = nullptr;
    LUVideoScreenLayout *m_layoutInForce = nullptr;
    LUVideoScreenLayout *m_singleLayout = nullptr;
    int m_firstShown = 0;
    // IDs, not nodes: a node may be deleted before the reopening.
    QList<qint64> m_reopenIds;
    // Channels whose stream was lost (or that a restore could not open yet)
    // by ID, with their window. A window the operator closes never waits,
    // so a login reopens only what went away by itself.
    QHash<qint64, int> m_waiting;
    // The reopening of a lost channel, by ID: kept from its loss until its
    // picture is back, so that a stream that keeps failing is tried less
    // and less often.
    struct Reopen
    {
        ReopenPacing pacing;
        qint64 dueMs = -1; // on m_reopenClock; -1: not planned
        bool overload = false;
    };
    QHash<qint64, Reopen> m_reopens;
    QTimer m_reopenTimer;
    QElapsedTimer m_reopenClock;
    QVector<PreviewVideoFrame *> m_frames;
    int m_lastOpeningKind = OpenedChannel;
    QPointer<QObject> m_lastDroppedNode;
    VideoControlBarManager *m_manager;
    QMenu *m_menu = nullptr;
    QAction *m_stopAction = nullptr;
    QAction *m_captureAction = nullptr;
    QAction *m_recordAction = nullptr;
    QAction *m_switchRecordAction = nullptr;
    QAction *m_ptzAction = nullptr;
    QAction *m_lastPageAction = nullptr;
    QAction *m_nextPageAction = nullptr;
    QAction *m_soundOnAction = nullptr;
    QAction *m_soundOffAction = nullptr;
    QAction *m_fullScreenAction = nullptr;
    QAction *m_proportionAction = nullptr;
    QTimer m_restoreTimer;
    QTimer m_relayTimer;
    std::unique_ptr<MainviewStatus> m_pendingStatus;
    QGridLayout *m_grid = nullptr;
    std::unique_ptr<ScreenFramesView> m_view;
};
