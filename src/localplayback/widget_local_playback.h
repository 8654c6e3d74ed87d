/*
 * Holds the state of a playback tab and declares the slots that act on it. Player controls, time
 * line, calendar, tree and layout menu are kept as pointers next to the sync state, the play mode
 * and the layout position, so the slots share all of these. QFrame has to stay the first base
 * class, because moc requires the QObject base to lead in multiple inheritance.
 */
#pragma once

#include "localplayback/widget_local_playback_video.h"

#include "device/deviceviews.h"
#include "widgets/lurolecheckdelegate.h"
#include "widgets/tabpage.h"

#include <QDate>
#include <QFrame>
#include <QVector>

// Forward declarations are enough here because these types appear only as pointers or references;
// a source file that calls their members must include the full headers.
class LUGroupChannel;
class LUVideoScreenLayout;
class LuCalendar;
class LuComboBox;
class LuTreeView;
class QCheckBox;
class QLabel;
class QLUFactory;
class QModelIndex;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;
class QVBoxLayout;
class Widget_Local_Playback_Videos;
class Widget_SearchBox;
class Widget_local_playback_layoutMenu;
class widget_Localplayback_timectrl;
struct PlayHandle;

// Draws and toggles the record-file tree's channel check boxes: the
// channels ticked there are the ones a search by day plays.
class LULoaclPlayBackDelege : public LuRoleCheckDelegate
{
    Q_OBJECT
public:
    // A Qt item view does not take ownership of its delegate, so the lifetime has to come from the
    // parent object.
    explicit LULoaclPlayBackDelege(QObject *parent);
};

// The local playback tab: the tree of channels with record files, a month
// calendar, and up to 32 windows that play a day's files of their channels
// with a time line, independently or in step under one sync master.
class widget_local_playback : public QFrame,
                              public LuLocalIndexObject,
                              public TabPage,
                              public DeviceView
{
    Q_OBJECT
public:
    // Window positions therefore run from 0 to 31; m_windowCount also starts from this value.
    static constexpr int WindowCount = 32;

    explicit widget_local_playback(QWidget *hostWindow = nullptr);
    ~widget_local_playback() override;

    // TabPage
    ViewType viewType() const override { return ViewType::LocalPlayback; }
    // Busy is derived from isPlaying and not stored, so the two answers cannot drift apart.
    bool isBusy() const override { return isPlaying(); }
    // DeviceView
    Kind viewKind() const override { return Kind::LocalPlayback; }
    void closeChannel(LUModel_Base *channel) override;

    bool isPlaying() const;
    void stopAll();
    void stopChannelPlayback(LUGroupChannel *channel);

    // Lays the windows into the grid (layout index or -1 for the current
    // one, first window shown, keep 1: reuse the grid without hiding or
    // showing any window).
    void placeWindows(int layoutIndex, int first, int keep);
    int lastUsedWindowCount() const;

    // For the tests and the screenshots.
    const QVector<Widget_local_Playback_Video *> &windows() const { return m_windows; }
    widget_Localplayback_timectrl *timeline() const { return m_timeline; }
    Widget_Local_Playback_Videos *container() const { return m_container; }
    LuCalendar *calendar() const { return m_calendar; }
    QCheckBox *syncBox() const { return m_syncBox; }
    LuTreeView *tree() const { return m_tree; }
    QLabel *speedLabel() const { return m_speed; }
    QToolButton *pageButton(const QString &objectName) const;
    bool syncFlag() const { return m_sync; }
    // May be null even while syncFlag is true, as the flag and the master are separate fields;
    // test the pointer before using it.
    PlayHandle *syncMaster() const { return m_master; }
    int playMode() const { return m_mode; }
    int firstShownWindow() const { return m_firstShown; }
    int layoutIndex() const { return m_layoutIndex; }
    LUVideoScreenLayout *currentLayout() const { return m_layout; }
    // Windows in the order the grid shows them.
    QList<Widget_local_Playback_Video *> shownWindows() const;
    Widget_local_playback_layoutMenu *layoutMenu() const { return m_layoutMenu; }

signals:
    void clickButtonTest(QPushButton *button);

public slots:
    void searchRecFilesByMonth();
    void clearAllRecfiles();
    void searchRecFilesByDay();
    void searchResponse(const QString &text);
    // Overloads the text version above, so a connect by member pointer needs qOverload to pick
    // one.
    void searchResponse(LUGroupChannel *channel, QWidget *target);
    void play();
    void pause();
    void stop() override;
    void fast();
    void slow();
    void sound();
    void openAllChannelsSound();
    void closeAllChannelsSound();
    void sysCheckChanged(int state);
    void changeSysPointerTimer();
    // QTime carries only a time of day, from 00:00 to 23:59:59.999, so the date has to come from
    // elsewhere.
    void changePlayPos(QTime time, int row);
    void progressbarPressRes(int row);
    void playStatusChangeRes(bool playing);
    void filePlayEndRes();
    void curIndexChangedRes();
    void profressbarSelected();
    void soundStateChangedRes();
    void updateSpeedStatus(int mode, bool sync);
    void updateTimeposForPlayRes(QTime time);
    void switchVideoFrameRes(Widget_local_Playback_Video *dragged,
                             Widget_local_Playback_Video *target);
    void mouseDoubleRes();
    void switchLayoutMaxOrOneRes(QWidget *target);
    void layout1Response();
    void switchVideoLayout(int index);
    void OnPreScreen();
    void OnNextScreen();
    void FullScreen();
    void syncPlayBackGroupTree(int k);
    void syncCurrentPlaybackVideo(const QModelIndex &index);
    void curUserChangeRes();
    void setVideoLayout();
    void layout4Response();

protected:
    // Qt delivers posted events of type QEvent::User and above here, in the thread this widget
    // lives in. That makes QCoreApplication::postEvent a way for other threads to reach the
    // widgets without touching them directly.
    void customEvent(QEvent *event) override;

private:
    void buildForm();
    void connectWindow(Widget_local_Playback_Video *window);
    void updatePlayButtons(int mode, bool sync);
    void updateSoundButton();
    int positionOf(QObject *sender) const;
    int windowPositionOfChild(QWidget *child) const;
    bool anyWindowPlays() const;
    void sendMasterMode();

    // Form
    QFrame *m_left = nullptr;
    QVBoxLayout *m_right = nullptr;
    QLabel *m_fileTypeLabel = nullptr;
    LuComboBox *m_fileType = nullptr;
    QCheckBox *m_syncBox = nullptr;
    QPushButton *m_search = nullptr;
    QStackedWidget *m_stack = nullptr;
    QFrame *m_controlBar = nullptr;
    QToolButton *m_btnPlay = nullptr, *m_btnPause = nullptr, *m_btnStop = nullptr;
    QToolButton *m_btnBack = nullptr, *m_btnForward = nullptr, *m_btnFull = nullptr;
    QToolButton *m_btnLayout = nullptr, *m_btnSound = nullptr;
    QLabel *m_speed = nullptr;

    LuTreeView *m_tree = nullptr;
    Widget_Local_Playback_Videos *m_container = nullptr;
    // Holds plain pointers, so clearing the vector does not delete the windows.
    QVector<Widget_local_Playback_Video *> m_windows;
    widget_Localplayback_timectrl *m_timeline = nullptr;
    Widget_local_playback_layoutMenu *m_layoutMenu = nullptr;
    Widget_SearchBox *m_searchBox = nullptr;
    LuCalendar *m_calendar = nullptr;
    int m_lastWindow = 0;
    bool m_sync = false;
    // A plain pointer does not become null when its handle is freed, so it must be reset before
    // the handle goes away.
    PlayHandle *m_master = nullptr;
    int m_mode = 2;
    QLUFactory *m_masterSession = nullptr;
    // Starts at -1, which is no window position, unlike m_lastWindow, which starts at the valid
    // position 0. Check it before indexing m_windows.
    int m_lastFileWindow = -1;
    QTimer *m_tick = nullptr;
    QTimer *m_growTimer = nullptr;
    // A default QDate is null and isValid() returns false, so no day is set at first.
    QDate m_syncDay;
    int m_windowCount = WindowCount;
    LUVideoScreenLayout *m_previousLayout = nullptr;
    LUVideoScreenLayout *m_layout = nullptr;
    LUVideoScreenLayout *m_singleLayout = nullptr;
    // Starts at -1, meaning no layout yet. The same number passed to placeWindows asks for the
    // current layout, so it must not be used directly as a table index.
    int m_layoutIndex = -1;
    int m_firstShown = 0;
};
