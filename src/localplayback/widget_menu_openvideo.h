#pragma once

#include "localplayback/zoomarea.h"
#include "widgets/widget_dialogbase.h"

#include <QPoint>
#include <QString>

#include <functional>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QLUFactory;
class QPainter;
class QPushButton;
class QSlider;
class QTimer;
class QToolButton;
class QFrame;
class Widget_Video;

// The player of single local video files, outside the multi-window local
// playback: a playlist of files the user opened, one video surface, the
// transport, a position slider with elapsed time and length, digital zoom,
// snapshot and sound. One instance lives for the whole run; closing its
// dialog only stops the file.
class Widget_Menu_OpenVideo : public Widget_DialogBase
{
    Q_OBJECT
public:
    explicit Widget_Menu_OpenVideo(QWidget *parent = nullptr);
    ~Widget_Menu_OpenVideo() override;

    // Stops the file being played, selects the file in the playlist (or
    // appends it) and plays it from the position (microseconds since the
    // epoch; 0 from its start).
    void openFile(const QString &fileName, qint64 startMicroseconds);
    QStringList playlist() const;
    // The file being played, empty when none.
    QString currentFile() const;
    int playMode() const { return m_playMode; }
    QString timeText() const;
    int sliderValue() const;
    bool isOpen() const { return m_playSession != nullptr; }
    bool zoomOn() const { return m_zoomOn; }
    bool soundOn() const { return m_soundOn; }
    ZoomRect viewArea() const { return m_viewArea; }
    qint64 durationUs() const { return m_duration; }
    QWidget *videoSurface() const;
    QToolButton *button(const QString &objectName) const;
    QListWidget *listWidget() const { return m_list; }

    // "hh:mm:ss/hh:mm:ss" of elapsed time and length; hours are not cut at 24.
    static QString formatTimes(qint64 elapsedUs, qint64 durationUs);
    // Device family of a file for the facade: 1 for the second family's
    // player, 0 for ours.
    static int familyOfFile(const QString &path);

    // Runs the file chooser; tests replace it.
    using FileChooser = std::function<QString(const QString &startFolder)>;
    static void setFileChooser(FileChooser chooser);

public slots:
    void addNewFile();
    void deleteOneItem();
    void clearAllItems();
    void hideListWidget();
    void itemDoubleClicked();
    void play();
    void play(quint64 position);
    void pause();
    void stop();
    void slow();
    void fast();
    void single_step();
    void zoom();
    void capture();
    void sound();
    void videoSliderPressed();
    void videoSliderReleased();
    void OnTimer();
    void openSound();
    void closeSound();
    // The dialog around the player was closed.
    void closeRsp();

protected:
    void customEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static void zoomDrawCallback(QPainter *painter, int32_t width, int32_t height, void *user,
                                 int32_t frameWidth, int32_t frameHeight);
    void drawSelection(QPainter *painter) const;
    void buildForm();
    void updateButtons(int mode);
    void setMode(int mode);
    void showCaptureResult(bool ok, const QString &path);
    void closeSession();

    ZoomRect m_selection;
    ZoomRect m_viewArea;
    bool m_soundWanted = false;
    bool m_soundOn = false;
    int m_fileFamily = -1;
    QString m_currentFilePath;
    QTimer *m_playTimer = nullptr;
    qint64 m_duration = 0;
    qint64 m_fileStart = 0;
    qint64 m_fileEnd = 0;
    QListWidgetItem *m_playingItem = nullptr;
    bool m_listHidden = true;
    QLUFactory *m_playSession = nullptr;
    qint32 m_playHandle = 0;
    int m_playMode = 2;
    int m_sliderScale = 100;
    bool m_zoomOn = false;
    bool m_dragging = false;
    bool m_moved = false;
    QPoint m_pressPoint;
    QPoint m_currentPoint;
    QString m_startFolder;

    Widget_Video *m_video = nullptr;
    QListWidget *m_list = nullptr;
    QFrame *m_buttonPanel = nullptr;
    QSlider *m_slider = nullptr;
    QToolButton *m_addRecFile = nullptr;
    QToolButton *m_deleteRecFile = nullptr;
    QToolButton *m_clearRecFiles = nullptr;
    QPushButton *m_showOrHide = nullptr;
    QToolButton *m_playBtn = nullptr;
    QToolButton *m_pauseBtn = nullptr;
    QToolButton *m_stopBtn = nullptr;
    QToolButton *m_slowBtn = nullptr;
    QToolButton *m_fastBtn = nullptr;
    QToolButton *m_singleBtn = nullptr;
    QToolButton *m_zoomBtn = nullptr;
    QToolButton *m_captureBtn = nullptr;
    QToolButton *m_soundBtn = nullptr;
    QLabel *m_speed = nullptr;
    QLabel *m_time = nullptr;
    QMetaObject::Connection m_soundConnection;
};
