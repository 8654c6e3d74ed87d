#pragma once

#include "playback/playbacksyncgroup.h"
#include "playback/widget_playback_video.h"

#include "device/deviceviews.h"
#include "widgets/tabpage.h"

#include <QDate>
#include <QFrame>
#include <QList>
#include <QModelIndex>
#include <QTimer>

#include <memory>

class LuCalendar;
class LuComboBox;
class LUDevice;
class LUGroupChannel;
class LuTreeView;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLUFactory;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class Widget_Playback_TimeCtrl;
class Widget_Playback_Videos;
class Widget_SearchBox;
class widget_void;

// The remote playback page: the operator checks channels in the group
// tree, picks a day in the month calendar (days with records are marked)
// and searches; the page binds the channels to its windows, draws the
// found records on the time ruler and plays them, each window on its own
// or all together. A channel can also be dropped on a window. Object name
// "playback". GUI thread only.
class Widget_Playback : public QFrame,
                        public PlaybackCurrentWindow,
                        public TabPage,
                        public DeviceView
{
    Q_OBJECT
public:
    // Layout codes of setVideoLayout.
    enum LayoutCode { LayoutOne = 0, LayoutFour = 1, LayoutNine = 4, LayoutSixteen = 10 };

    explicit Widget_Playback(QWidget *hostWindow = nullptr);
    ~Widget_Playback() override;

    // TabPage
    ViewType viewType() const override { return ViewType::Playback; }
    bool isBusy() const override { return isPlaying(); }
    void stop() override;
    // DeviceView
    Kind viewKind() const override { return Kind::RemotePlayback; }
    void closeChannel(LUModel_Base *channel) override;
    void stopMainStream(const LUDevice *device) override;
    void stopRemotePlayback() override;

    // True while a synchronous group is open or any window plays.
    Q_INVOKABLE bool isPlaying() const;
    Q_INVOKABLE void stopPlayback();
    // Stops and unbinds what the page shows of the channel.
    void stopDevice(LUGroupChannel *channel);
    Q_INVOKABLE bool isVideosFullScreen() const;

    // Parts for tests, the download dialog and the synchronous control.
    const QList<Widget_Playback_Video *> &windows() const { return m_windows; }
    Widget_Playback_TimeCtrl *ruler() const { return m_ruler; }
    LuTreeView *tree() const { return m_tree; }
    LuCalendar *calendar() const { return m_calendar; }
    Widget_Playback_Videos *videos() const { return m_videos; }
    widget_void *volumePopup() const { return m_volumePopup; }
    QStackedWidget *videosStack() const { return m_videosStack; }
    QCheckBox *synchronousBox() const { return m_syncBox; }
    QComboBox *fileTypeBox() const;
    QComboBox *streamTypeBox() const;
    QPushButton *searchButton() const { return m_searchButton; }
    QLabel *speedLabel() const { return m_speed; }
    enum Control { Play, Pause, Stop, Back, Forward, FullScreenButton, One, Four, Nine, Sixteen,
                   SoundButton, VolumeButton };
    QToolButton *control(Control c) const { return m_controls.value(c); }
    int layoutCode() const { return m_layoutCode; }
    int windowCount() const { return m_windowCount; }
    int currentIndex() const;
    bool isSyncMode() const { return m_syncMode; }

public slots:
    void setVideoLayout(int code);
    void layout1Response() { setVideoLayout(LayoutOne); }
    void layout4Response() { setVideoLayout(LayoutFour); }
    void layout9Response() { setVideoLayout(LayoutNine); }
    void layout16Response() { setVideoLayout(LayoutSixteen); }
    void mouseDoubleRes();
    void FullScreen();
    void searchResponse(const QString &text);
    void searchResponse(LUGroupChannel *channel, QWidget *target);
    void clearAllRecfiles();
    void searchRecFilesByMonth();
    void searchRecFilesByDay();
    void curIndexChangedRes();
    void syncPlayBackGroupTree();
    void syncCurrentPlaybackVideo(const QModelIndex &index);

    // Transport.
    void play();
    void pause();
    void fast();
    void slow();
    void changePlayPos(const QTime &time, int row);
    void sysCheckChanged(int state);
    void sound();
    void openAllChannelsSound();
    void closeAllChannelsSound();
    void playStatusChangeRes(bool playing);
    void filePlayEndRes();
    void soundStateChangedRes();
    void updateSpeedStatus(int mode, bool sync);
    void showVolumePopup();

protected:
    void customEvent(QEvent *event) override;

private:
    void initTypeCombos();
    void initPage();
    void initIcons();
    void initTexts();
    void buildForm();
    void connectWindow(Widget_Playback_Video *window);
    bool searchChannelDay(LUGroupChannel *channel, const QDate &day);
    void askNewPassword(LUDevice *device);
    bool isReachable(const LUDevice *device) const;
    // The logged-in user's playback right on the channel.
    static bool mayPlay(const LUGroupChannel *channel);
    // The record-type mask of the file type box; -1 for every type.
    int chosenRecordTypes() const;
    void updatePlayButtons(int mode, bool sync);
    void updateSoundButton();
    void checkLiveView();
    bool anyWindowPlays() const;
    // The synchronous group (its own file): starts it, or false when the
    // windows cannot play together.
    bool startGroup();
    void stopGroup();
    PlaybackSyncGroup *syncGroup();
    // A transport command or seek for an open group; false without one.
    bool groupCommand(void (PlaybackSyncGroup::*command)());
    bool seekGroup(const QTime &time);
    PlaybackSyncGroup *m_group = nullptr;
    std::unique_ptr<SyncWindows> m_groupWindows;

    QFrame *m_left = nullptr;
    QLabel *m_streamLabel = nullptr;
    QComboBox *m_streamType = nullptr;
    QLabel *m_fileLabel = nullptr;
    LuComboBox *m_fileType = nullptr;
    QCheckBox *m_syncBox = nullptr;
    QPushButton *m_searchButton = nullptr;
    QVBoxLayout *m_leftControls = nullptr;
    QVBoxLayout *m_right = nullptr;
    QStackedWidget *m_videosStack = nullptr;
    QFrame *m_controlBar = nullptr;
    QList<QToolButton *> m_controls;
    QLabel *m_speed = nullptr;

    LuTreeView *m_tree = nullptr;
    Widget_Playback_Videos *m_videos = nullptr;
    QList<Widget_Playback_Video *> m_windows;
    Widget_Playback_TimeCtrl *m_ruler = nullptr;
    Widget_SearchBox *m_searchBox = nullptr;
    LuCalendar *m_calendar = nullptr;
    widget_void *m_volumePopup = nullptr;

    int m_searchRow = 0;
    QDate m_searchDay;
    LUDevice *m_syncDevice = nullptr;
    bool m_syncMode = false;
    PlayHandle *m_syncInstance = nullptr;
    int m_pagePlayMode = playback::ModeStopped;
    QLUFactory *m_syncSession = nullptr;
    int m_leadWindow = -1;
    int m_controlKind = 0;
    QTimer m_syncPointerTimer;
    QDate m_syncDate;
    int m_windowCount = 4;
    int m_layoutCode = -1; // none until the constructor lays the windows out
    int m_previousLayoutCode = -1;
    int m_singleWindowIndex = -1;
    bool m_allSoundOn = false;
};
