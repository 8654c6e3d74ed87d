/*
 * Holds the state that ties a playback window to its channel, its player and its page. A channel
 * is bound with setChannel() and an index given with setWindowIndex() before play(); session and
 * handle exist from a successful play() until stop(). Sound has two flags, one for the user's
 * choice and one for what is open now, so it can move between windows with the selection. All
 * windows of a page share one LuLocalIndexObject, and changes are reported to the page through
 * signals.
 */
#pragma once

#include "localplayback/zoomarea.h"

#include "core/filesinwriting.h"
#include "device/devicerequests.h"

#include <QDate>
#include <QDateTime>
#include <QFrame>
#include <QPoint>

class LUGroupChannel;
struct LocalPlaySlot;
class QAction;
class QLUFactory;
class QMenu;
class QPainter;
class QTimer;
class QToolButton;
class Widget_LocalVideo_Controlbar;
class Widget_Video;
class Widget_local_Playback_Video;
class widget_Localplayback_timectrl;

// The page's current window, shared by the page and all its windows.
class LuLocalIndexObject
{
public:
    // Not owned, and null while no window is selected. setSelected() changes it, and a window
    // clears it on its own destruction if it is the current one.
    Widget_local_Playback_Video *currentWindow = nullptr;
};

// One window of the local playback page: plays one channel's record files
// of the searched day as one continuous list, on its own or attached to the
// page's sync master, with its own transport, zoom, capture, clip record
// and sound.
class Widget_local_Playback_Video : public QFrame
{
    Q_OBJECT
public:
    // Marks drags that carry a window index. The format alone is not enough for a drop; the source
    // must also be a window of the same page.
    static inline const QString SwapFormat = QStringLiteral("Local-preview-video-drag");

    Widget_local_Playback_Video(QWidget *page, LuLocalIndexObject *current,
                                widget_Localplayback_timectrl *timeline);
    ~Widget_local_Playback_Video() override;

    void setChannel(LUGroupChannel *channel);
    LUGroupChannel *channel() const { return m_channel; }
    void forgetChannel();
    // The day is only kept for the caller; play() takes its files from the slot and does not look
    // at it.
    void setDate(const QDate &day) { m_day = day; }
    QDate date() const { return m_day; }
    void setHasFiles(bool has);
    bool hasFiles() const { return m_hasFiles; }
    // The index goes into the player window, the timeline row and the drag data. Changing it
    // between play() and stop() would make stop() clear a different row from the one that was
    // marked.
    void setWindowIndex(int k) { m_windowIndex = k; }
    int windowIndex() const { return m_windowIndex; }
    QLUFactory *session() const { return m_session; }
    qint32 playHandle() const { return m_playHandle; }
    QTimer *titleTimer() const { return m_titleTimer; }
    bool soundOn() const { return m_soundOn; }
    bool soundOpen() const { return m_soundOpen; }
    bool isSync() const { return m_sync; }
    bool isRecording() const { return m_recording; }
    bool zoomOn() const { return m_zoomOn; }
    int playMode() const { return m_playMode; }
    QWidget *page() const { return m_page; }
    Widget_LocalVideo_Controlbar *controlBar() const { return m_bar; }
    QList<QToolButton *> toolButtons() const;
    QList<QAction *> menuActions() const;
    QWidget *videoSurface() const;
    // A window without the shared object does not count as current.
    bool isCurrent() const { return m_current && m_current->currentWindow == this; }

    void seek(const QDateTime &time);
    void updateControls(int mode, bool sync);
    void emitTimePos(const QDateTime &time);

public slots:
    // With a master the list is attached to it and starts with it.
    void play(PlayHandle *master);
    void play();
    void pause();
    void stop();
    void fast();
    void slow();
    void single();
    void zoom();
    void capture();
    void record();
    void sound();
    void SetTitelTime();
    void setSoundValue(int value);
    void closeSound();
    void openSound();
    void openSoundSwitchVideo();
    void closeSoundSwitchVideo();
    void setSelected(bool selected);
    // For button clicks, whose own bool argument must not be taken as the selection.
    void setSelected();

signals:
    void playStatusChanged(bool playing);
    void mouseDoubleClickSignal();
    void curIndexChanged();
    void videoSelected2profressbarSel();
    // Sent only by a window attached to a master; a window on its own stops instead.
    void filePlayEnd();
    void soundStateChanged();
    // Sent by updateControls() for the current window only, but by setSelected() whenever the
    // selection changes.
    void speedStatusChanged(int mode, bool sync);
    void switchVideoFrame(Widget_local_Playback_Video *dragged, Widget_local_Playback_Video *target);
    // Carries the time of day without the date.
    void updateTimeposForPlay(QTime time);

protected:
    void customEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    static void drawZoomCallback(QPainter *painter, int32_t width, int32_t height, void *user,
                                 int32_t frameWidth, int32_t frameHeight);
    void paintZoomRect(QPainter *painter) const;
    void buildControls();
    void setMode(int mode);
    void setBorderHighlight(bool current);
    void placeSurface(bool hovered);
    void openContextMenu(const QPoint &at);
    // The channel is needed for rights and file names, the handle for the player; setMode(),
    // capture() and record() rely on this test before using either.
    bool canAct() const { return m_channel && m_playHandle; }
    void refusedToast(int textId) const;
    // Ends the running clip; false when the player refused.
    bool endClip();
    bool acceptsSwapFrom(const QObject *source) const;

    // The rectangle being drawn on the surface, painted only while m_drawing is set and reset on
    // release.
    ZoomRect m_selection;
    // The area produced by the last zoom release and the starting point of the next one.
    ZoomRect m_viewArea;
    LuLocalIndexObject *m_current;
    Widget_LocalVideo_Controlbar *m_bar = nullptr;
    QDate m_day;
    widget_Localplayback_timectrl *m_timeline;
    QWidget *m_page;
    int m_playMode = 2;
    bool m_sync = false;
    bool m_recording = false;
    bool m_zoomMoved = false;
    // These have no initial value; buildControls() sets them from the constructor.
    QToolButton *m_play, *m_pause, *m_stop, *m_fast, *m_slow, *m_single;
    QToolButton *m_zoomBtn, *m_captureBtn, *m_recordBtn, *m_soundBtn;
    QMenu *m_menu = nullptr;
    QAction *m_aPlay, *m_aPause, *m_aStop, *m_aFast, *m_aSlow, *m_aSingle;
    QAction *m_aPrev, *m_aNext, *m_aZoom, *m_aCapture, *m_aRecord, *m_aSound, *m_aFull;
    bool m_hasFiles = false;
    // Opened by play() and given back by stop() with DevClosePlayFile() and DevLogout(); it
    // changes together with m_playHandle, where 0 means no player.
    QLUFactory *m_session = nullptr;
    qint32 m_playHandle = 0;
    int m_windowIndex = 0;
    LUGroupChannel *m_channel = nullptr;
    // The channel's slot in the tree model's fixed array, taken when the
    // channel is bound; checked against the channel before each use.
    const LocalPlaySlot *m_slot = nullptr;
    Widget_Video *m_video = nullptr;
    QTimer *m_titleTimer = nullptr;
    // The user's choice, which survives the loss of selection; m_soundOpen tells whether this
    // window sounds now and is not true without it.
    bool m_soundOn = false;
    // Kept from the start of the clip so that endClip() can show where it was saved.
    QString m_recordPath;
    FilesInWriting::Hold m_clipWriting;
    bool m_zoomOn = false;
    bool m_drawing = false;
    QPoint m_pressPoint;
    QPoint m_currentPoint;
    bool m_soundOpen = false;
    QPoint m_dragStart;
    // Kept so that this one connection can be dropped or replaced without touching others to the
    // distributor.
    QMetaObject::Connection m_soundConnection;
};
