#pragma once

#include <QFrame>

class Dialog_Base;
class PreviewRgbPanel;
class PreviewVideo;
class QToolButton;
class Widget_MainView_PTZ;

// The bar over the bottom of a video popup: capture, local record and the
// magnifier of its pane. The PTZ, colour and sound buttons stay hidden in
// the popup; the PTZ page and the colour panel are built when first opened.
// Every slot checks the user's right itself.
class LUVideoControlBar : public QFrame
{
    Q_OBJECT
public:
    LUVideoControlBar(PreviewVideo *video, QWidget *parent = nullptr);
    ~LUVideoControlBar() override;

    void updateButtons();
    void loadColourValues();

    QToolButton *captureButton() const { return m_capture; }
    QToolButton *recordButton() const { return m_record; }
    QToolButton *ptzButton() const { return m_ptz; }
    QToolButton *magnifierButton() const { return m_magnifier; }
    QToolButton *colourButton() const { return m_colour; }
    QToolButton *soundButton() const { return m_sound; }
    // Built on first use.
    PreviewRgbPanel *colourPanel();
    Dialog_Base *ptzDialog();
    // Null until the PTZ page was first opened.
    Widget_MainView_PTZ *ptzPanel() const { return m_ptzPanel; }

public slots:
    void showRgbPanel();
    void doRgbRefresh();
    void doRgbResetDefault();
    void ptzNormalCtrl(quint32 command, quint32 value1, quint32 value2);
    void ptzPresetCtrl(quint32 preset, quint32 command);
    void ptzCruiseCtrl(quint32 mode, quint32 number);
    void openPtzPanel();
    void doStartCapture();
    void doStartOrStopRecord();
    void doOpenOrCloseSound();
    void doSwitchMagnifierMode();

private:
    void placeBesideWindow(QWidget *widget);
    void sendPtz(int command, const quint32 *record);
    void updateRecordIcon();

    QToolButton *m_capture;
    QToolButton *m_record;
    QToolButton *m_ptz;
    QToolButton *m_magnifier;
    QToolButton *m_colour;
    QToolButton *m_sound;
    PreviewRgbPanel *m_rgbPanel = nullptr;
    Dialog_Base *m_ptzDialog = nullptr;
    Widget_MainView_PTZ *m_ptzPanel = nullptr;
    PreviewVideo *m_video;
};
