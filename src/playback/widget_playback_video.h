#pragma once

#include "playback/playbacktypes.h"

#include "core/filesinwriting.h"
#include "data/lugroupchannel.h"

#include <QDate>
#include <QFrame>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QTimer>

class LUDevice;
class PlaybackSurface;
class QAction;
class QLabel;
class QLUFactory;
class QMenu;
class QPainter;
class QToolButton;
class Widget_Playback_TimeCtrl;
struct PlayHandle;

// Holder of the playback page's current window, shared by its windows.
struct PlaybackCurrentWindow
{
    class Widget_Playback_Video *currentWindow = nullptr;
};

// Handle of a synchronous group the window joins; 0 plays alone.
using QPlayHandle = qint32;

// One video window of the remote playback page: plays its channel's
// records of one day from the device, alone or as a member of the page's
// synchronous group, with pause, speeds, single frame, digital zoom,
// capture, clip recording and sound; shows the played time in its title
// and on its ruler row once a second. GUI thread only, except the zoom
// drawing, which the player runs while it paints.
class Widget_Playback_Video : public QFrame
{
    Q_OBJECT
public:
    Widget_Playback_Video(QWidget *page, PlaybackCurrentWindow *holder,
                          Widget_Playback_TimeCtrl *ruler);
    ~Widget_Playback_Video() override;

    void setChannel(LUGroupChannel *channel);
    LUGroupChannel *channel() const { return m_channel; }
    // Unbinds the channel and empties its ruler row; nothing while playing.
    void clearChannel();
    void setPlayDate(const QDate &day) { m_day = day; }
    QDate playDate() const { return m_day; }
    PlayHandle *playObject() const { return m_playObject; }
    int windowIndex() const { return m_windowIndex; }
    void setWindowIndex(int index) { m_windowIndex = index; }
    void setRecordType(int type) { m_recordType = type; }
    int recordType() const { return m_recordType; }
    void setStreamKind(int kind) { m_streamKind = kind; }
    Widget_Playback_TimeCtrl *timeRuler() const { return m_ruler; }
    bool isSoundOn() const { return m_soundOn; }
    bool isSoundActive() const { return m_soundActive; }
    void setHasRecords(bool has);
    bool hasRecords() const { return m_hasRecords; }
    void setTitleText(const QString &text);
    QString titleText() const;
    QString clockText() const;
    int playMode() const { return m_playMode; }
    bool isSyncPlay() const { return m_syncPlay; }
    bool isRecording() const { return m_recording; }
    QString clipPath() const { return m_clipPath; }
    bool isZoomMode() const { return m_zoomMode; }
    // The zoom area as left, top, right, bottom; (0, 0, -1, -1) is the whole
    // picture.
    QRect viewArea() const { return QRect(QPoint(m_area[0], m_area[1]), QPoint(m_area[2], m_area[3])); }
    QRect selection() const
    {
        return QRect(QPoint(m_selection[0], m_selection[1]), QPoint(m_selection[2], m_selection[3]));
    }
    bool isSelected() const;
    int fastControlKind() const { return m_fastControlKind; }
    PlaybackSurface *surface() const { return m_surface; }
    QWidget *controlBar() const { return m_controlBar; }
    QMenu *contextMenu() const { return m_menu; }
    // The device session of the bound channel, null when it has none.
    QLUFactory *session() const;
    // The content of the last download dialog opened here.
    QPointer<QWidget> downloadContent;

    // Applies the buttons and actions for a mode and synchronous flag.
    void updateControls(int mode, bool sync);
    // The device-side seek of the window's day at a time.
    void seekInDay(int hour, int minute, int second);

    // The buttons, in the control bar's order: play, pause, stop, slow,
    // fast, single, zoom, capture, record, sound, download.
    enum Button { Play, Pause, Stop, Slow, Fast, Single, Zoom, Capture, Record, Sound, Download };
    QToolButton *button(Button b) const { return m_buttons.value(b); }
    QAction *action(Button b) const { return m_actions.value(b); }

public slots:
    void play(QPlayHandle handle);
    void play() { play(0); }
    void pause();
    void stop();
    void fast();
    void slow();
    void single();
    void zoom();
    void capture();
    void record();
    void sound();
    void fileDownload();
    void SetTitelTime();
    void setSoundValue(int volume);
    void openSound();
    void closeSound();
    void openSoundSwitchVideo();
    void closeSoundSwitchVideo();
    void setSelected(bool on);
    void setSelected() { setSelected(true); }

signals:
    void playStatusChanged(bool playing);
    void mouseDoubleClickSignal();
    void curIndexChanged();
    void filePlayEnd();
    void soundStateChanged();
    void speedStatusChanged(int mode, bool sync);
    // The download button was pressed with the right to download.
    void downloadRequested(Widget_Playback_Video *window);
    // The page's context-menu entries.
    void fullScreenRequested();
    void openAllSoundRequested();
    void closeAllSoundRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void customEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildForm();
    void buildControls();
    void buildMenu();
    LUDevice *device() const;
    bool isReachable() const;
    void readControlKind();
    void applyFastControl(int mode);
    void seekToPlayedTime();
    void setMode(int mode);
    void finishRecording();
    void showMenu(const QPoint &globalPos);
    void zoomMouse(QEvent *event);
    static void onZoomDraw(QPainter *painter, qint32 width, qint32 height, void *user,
                           qint32 frameWidth, qint32 frameHeight);
    void setBorder(bool current);

    QWidget *m_page;
    PlaybackCurrentWindow *m_holder;
    Widget_Playback_TimeCtrl *m_ruler;

    int m_playMode = playback::ModeStopped;
    bool m_syncPlay = false;
    bool m_hasRecords = false;
    PlayHandle *m_playObject = nullptr;
    QLUFactory *m_playSession = nullptr;
    QPointer<LUGroupChannel> m_channel;
    QDate m_day;
    int m_windowIndex = 0;
    int m_recordType = -1;
    int m_streamKind = 0;
    int m_fastControlKind = 0;
    bool m_fastControlActive = false;
    bool m_soundOn = false;
    bool m_soundActive = false;
    bool m_recording = false;
    FilesInWriting::Hold m_clipWriting;
    QString m_clipPath;
    bool m_zoomMode = false;
    int m_area[4] = {0, 0, -1, -1};
    // Read by the zoom drawing, which the player runs in the GUI thread.
    int m_selection[4] = {0, 0, -1, -1};
    bool m_dragging = false;
    QPoint m_pressPoint;
    bool m_moved = false;
    QMetaObject::Connection m_soundConnection;

    QLabel *m_title = nullptr;
    QLabel *m_clock = nullptr;
    PlaybackSurface *m_surface = nullptr;
    QFrame *m_controlBar = nullptr;
    QList<QToolButton *> m_buttons;
    QList<QAction *> m_actions;
    QMenu *m_menu = nullptr;
    QAction *m_fullScreenAction = nullptr;
    QAction *m_openAllSound = nullptr;
    QAction *m_closeAllSound = nullptr;
    QTimer m_clockTimer;
};
