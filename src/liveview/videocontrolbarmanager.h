#pragma once

#include "livepreview/plainclick.h"
#include "livepreview/previewvideoframe.h"

#include <QPointer>
#include <QWidget>

class Dialog_Base;
class LUDevice;
class LUGroupChannel;
class PreviewRgbPanel;
class PreviewVideoFrame;
class QToolButton;
class Widget_MainView_PTZ;
class Widget_Video_Controlbar;

// The control bar that floats over the bottom of the grid's window under the
// mouse, with the colour panel and the PTZ dialog, and what their buttons
// do. The bar acts on the frame under the mouse (the current frame) and then
// asks the grid to select it; PTZ commands act on the grid's selected frame.
// It watches the mouse on every frame of its grid. GUI thread.
class VideoControlBarManager : public QWidget
{
    Q_OBJECT
public:
    static constexpr int RgbPanelWidth = 230;
    static constexpr int RgbPanelHeight = 170;

    explicit VideoControlBarManager(QWidget *grid);
    ~VideoControlBarManager() override;

    void setSelectedVideo(PreviewVideoFrame *frame) { m_selected = frame; }
    PreviewVideoFrame *selectedVideo() const { return m_selected; }
    PreviewVideoFrame *currentVideo() const { return m_current; }
    void hideControlBar();
    void hidePtzPanel();
    void placeControlBar(PreviewVideoFrame *frame);
    void updateCapabilityButtons(const LUDevice *device, const LUGroupChannel *channel);
    void loadRgbValues();

    Widget_Video_Controlbar *controlBar() const { return m_bar; }
    PreviewRgbPanel *rgbPanel() const { return m_rgbPanel; }
    Dialog_Base *ptzDialog() const { return m_ptzDialog; }
    Widget_MainView_PTZ *ptzPanel() const { return m_ptzPanel; }
    QToolButton *captureButton() const { return m_capture; }
    QToolButton *recordButton() const { return m_record; }
    QToolButton *zoomButton() const { return m_zoom; }
    QToolButton *ptzButton() const { return m_ptz; }
    QToolButton *stopButton() const { return m_stop; }
    QToolButton *soundButton() const { return m_sound; }
    QToolButton *colourButton() const { return m_colour; }

signals:
    void setVideoSelRequest(PreviewVideoFrame *frame);

public slots:
    void openPtzPanel();
    void updateButtonStatus();
    void doStopPreview();
    void doStartCapture();
    void doStartOrStopRecord();
    void doOpenOrCloseSound();
    void showRgbPanel();
    void doRgbRefresh();
    void doRgbResetDefault();
    void doControlBarWasHiden();
    void ptzNormalCtrl(quint32 command, quint32 action, quint32 speed);
    void ptzPresetCtrl(quint32 preset, quint32 command);
    void ptzCruiseCtrl(quint32 action, quint32 cruise);
    void doSwitchMagnifierMode();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QToolButton *makeButton(int tooltip, const char *icon, QSize iconSize);
    void enterFrame(PreviewVideoFrame *frame);
    void leaveFrame(PreviewVideoFrame *frame);
    QPoint cursorInGrid() const;
    void showRecordIcon();
    void showSoundIcon();
    // The selected frame's channel when the user and the device allow PTZ
    // on it; toasts why not otherwise.
    LUGroupChannel *ptzChannel(bool toastMissing);
    bool sendPtz(int command, const quint32 *record);

    Widget_Video_Controlbar *m_bar;
    PreviewRgbPanel *m_rgbPanel;
    Dialog_Base *m_ptzDialog;
    Widget_MainView_PTZ *m_ptzPanel;
    QPointer<PreviewVideoFrame> m_current;
    QPointer<PreviewVideoFrame> m_selected;
    PlainClick m_click;
    QToolButton *m_capture;
    QToolButton *m_record;
    QToolButton *m_zoom;
    QToolButton *m_ptz;
    QToolButton *m_stop;
    QToolButton *m_sound;
    QToolButton *m_colour;
    bool m_busy = false;
};
