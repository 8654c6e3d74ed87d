/*
 * Turns clicks on a row of buttons into calls on one video pane, and requests from the PTZ page
 * into device commands. The slots ask the pane for its channel each time, so a pane without one
 * makes them do nothing or show a message. Capture, record and opening the PTZ page also ask the
 * current user's rights. PTZ requests are packed into a small record and leave through sendPtz,
 * while the colour panel's signals lead to reads and writes of the pane's colour values. The pane
 * is not owned and must outlive the use of the bar.
 */
#include "livepreview/luvideocontrolbar.h"

#include "livepreview/griddevice.h"
#include "livepreview/panesessions.h"
#include "livepreview/previewrgbpanel.h"
#include "livepreview/previewvideo.h"
#include "livepreview/widget_mainview_ptz.h"

#include "core/iconpath.h"
#include "core/languagetable.h"
#include "data/dataservices.h"
#include "data/lucuruserright.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "device/deviceblocks.h"
#include "device/devicefacade.h"
#include "device/ludevice.h"
#include "mediaui/liveviewflags.h"
#include "widgets/dialog_base.h"
#include "widgets/sharedicon.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QToolButton>

namespace {
constexpr int NoRightText = 1482;
constexpr int PtzFailedText = 560;
constexpr int NoChannelText = 561;
constexpr int NoPtzRightText = 562;
constexpr int PtzTitleText = 553;
constexpr int CruiseCommand = 51;
// Every PTZ record has four words: the channel number, two values that depend on the command, and
// a closing 0.
constexpr int PtzRecordWords = 4;
// The device account's PTZ right among a group device's channel rights.
constexpr int DevicePtzRight = 2;
// Must stay equal to the width of the popup, because placeBesideWindow uses it to put a panel
// against the popup's right edge.
constexpr int PopupWidth = 400;

QToolButton *makeButton(QWidget *parent, int tip, const char *icon, QSize size)
{
    auto *button = new QToolButton(parent);
    button->setToolTip(languageText(tip));
    button->setIconSize(size);
    button->setIcon(sharedIcon(iconPath(QLatin1String(icon))));
    return button;
}

// May be null, and each caller takes null as having no right.
const LUCurUserRight *rights()
{
    return Service::getCurUserRight();
}
} // namespace

LUVideoControlBar::LUVideoControlBar(PreviewVideo *video, QWidget *parent)
    : QFrame(parent), m_video(video)
{
    setObjectName(QStringLiteral("EMappreviewBar"));
    auto *layout = new QHBoxLayout(this);
    m_capture = makeButton(this, 547, "playback-capture", {16, 16});
    m_record = makeButton(this, 548, "playback-record", {16, 16});
    m_ptz = makeButton(this, 550, "playback-ptz", {16, 16});
    m_magnifier = makeButton(this, 549, "playback-zoomout", {21, 17});
    m_colour = makeButton(this, 551, "playback-rgb", {16, 16});
    m_sound = makeButton(this, 552, "playback-sound_on", {16, 16});
    // These three never enter the layout. They still exist, so updateButtons and the loops over
    // all six buttons can use them without null checks.
    m_colour->hide();
    m_ptz->hide();
    m_sound->hide();
    layout->addStretch(-1);
    layout->addWidget(m_capture);
    layout->addWidget(m_record);
    layout->addWidget(m_magnifier);
    layout->setContentsMargins(0, 0, 40, 0);
    layout->setSpacing(6);

    connect(m_capture, &QToolButton::clicked, this, &LUVideoControlBar::doStartCapture);
    connect(m_record, &QToolButton::clicked, this, &LUVideoControlBar::doStartOrStopRecord);
    connect(m_ptz, &QToolButton::clicked, this, &LUVideoControlBar::openPtzPanel);
    connect(m_magnifier, &QToolButton::clicked, this, &LUVideoControlBar::doSwitchMagnifierMode);
    connect(m_colour, &QToolButton::clicked, this, &LUVideoControlBar::showRgbPanel);
    connect(m_sound, &QToolButton::clicked, this, &LUVideoControlBar::doOpenOrCloseSound);

    // Has to come after all the buttons are made, since it uses them without checking.
    updateButtons();
    for (QToolButton *button : {m_capture, m_record, m_ptz, m_magnifier, m_colour, m_sound})
        button->setObjectName(QStringLiteral("emapPreviewButton"));
}

// The colour panel is made without a parent, so it must be deleted here. The buttons are children,
// and deleting them early is fine because Qt takes a deleted child off its parent's list. Pages
// that were never opened are null, and delete ignores null.
LUVideoControlBar::~LUVideoControlBar()
{
    for (QToolButton *button : {m_capture, m_record, m_ptz, m_magnifier, m_colour, m_sound})
        delete button;
    delete m_rgbPanel;
    delete m_ptzDialog; // with the PTZ panel
}

// The PTZ page and the colour panel are built when first opened: every
// alarm popup has this bar, and in a storm of popups building the PTZ page
// alone cost each one tens of milliseconds of the GUI thread for a page
// hardly anyone opens.
Dialog_Base *LUVideoControlBar::ptzDialog()
{
    if (m_ptzDialog)
        return m_ptzDialog;
    // Page and dialog are set together, so either both are null or both exist. Since this part
    // runs once, each signal is connected once; a second connection would send every PTZ command
    // twice.
    m_ptzPanel = new Widget_MainView_PTZ;
    m_ptzDialog = new Dialog_Base(m_ptzPanel, languageText(PtzTitleText), this);
    m_ptzDialog->move(600, 300);
    m_ptzDialog->hide();
    connect(m_ptzPanel, &Widget_MainView_PTZ::ptzNormalCtrlReq, this,
            &LUVideoControlBar::ptzNormalCtrl);
    connect(m_ptzPanel, &Widget_MainView_PTZ::ptzPresetCtrlReq, this,
            &LUVideoControlBar::ptzPresetCtrl);
    connect(m_ptzPanel, &Widget_MainView_PTZ::ptzCruiseCtrlReq, this,
            &LUVideoControlBar::ptzCruiseCtrl);
    return m_ptzDialog;
}

PreviewRgbPanel *LUVideoControlBar::colourPanel()
{
    if (m_rgbPanel)
        return m_rgbPanel;
    // No parent is passed, so the panel is a window of its own that can lie outside the popup, and
    // the destructor has to delete it.
    m_rgbPanel = new PreviewRgbPanel;
    m_rgbPanel->setObjectName(QStringLiteral("rgbPanel"));
    m_rgbPanel->setFixedSize(230, 170);
    m_rgbPanel->hide();
    connect(m_rgbPanel, &PreviewRgbPanel::refreshRgbRequest, this, &LUVideoControlBar::doRgbRefresh);
    connect(m_rgbPanel, &PreviewRgbPanel::resetRgbRequest, this,
            &LUVideoControlBar::doRgbResetDefault);
    return m_rgbPanel;
}

// Brings buttons and icons in line with the pane and the user. Without a channel or a user the
// three buttons are disabled; the id of -1 is then never looked up, because the channel test stops
// the expression first. The PTZ button follows the user's right alone, and openPtzPanel asks the
// device account's right as well.
void LUVideoControlBar::updateButtons()
{
    const LUGroupChannel *channel = m_video ? m_video->channel() : nullptr;
    const LUCurUserRight *right = rights();
    const qint64 id = channel ? channel->ID : -1;
    m_capture->setEnabled(channel && right && right->canCapture(id));
    m_record->setEnabled(channel && right && right->canRecord(id));
    m_ptz->setEnabled(channel && right && right->canControlPtz(id));
    updateRecordIcon();
    const bool soundOn = m_video && m_video->isSoundOpen();
    m_sound->setIcon(
        sharedIcon(iconPath(soundOn ? QStringLiteral("playback-sound_on") : QStringLiteral("playback-sound_off"))));
}

// The icon follows what the pane reports and not what was clicked, so a recording that did not
// start is not shown as running.
void LUVideoControlBar::updateRecordIcon()
{
    const bool recording = m_video && m_video->isRecording();
    m_record->setIcon(
        sharedIcon(iconPath(recording ? QStringLiteral("playback-record_r") : QStringLiteral("playback-record"))));
}

// Reads the pane's current values into the panel, building the panel if needed. setValues blocks
// the slider signals, so loading does not come back through doRgbRefresh as a write.
void LUVideoControlBar::loadColourValues()
{
    if (!m_video)
        return;
    quint8 colour = 0, brightness = 0, contrast = 0, saturation = 0, sharpness = 0, range = 0;
    m_video->videoColor(colour, brightness, contrast, saturation, sharpness, range);
    colourPanel()->setValues(colour, brightness, contrast, saturation, sharpness, range);
}

// Shows the widget to the right of the popup, or to the left when the right side has no room. Take
// a widget 230 wide on a desktop of 1920: with gx and the window's x both 100, the sum is 730 and
// it goes to x 500. With both at 1400 the sum is 2030, so it goes to x 1170.
void LUVideoControlBar::placeBesideWindow(QWidget *widget)
{
    const QWidget *top = window();
    const QWidget *popup = parentWidget();
    const int gx = popup ? popup->mapToGlobal(popup->pos()).x() : top->x();
    const QScreen *screen = QGuiApplication::primaryScreen();
    // The virtual geometry spans all screens joined into one desktop. With no screen the width is
    // 0, which selects the left side for a popup at any x from 0 up.
    const int desktopWidth = screen ? screen->virtualGeometry().width() : 0;
    const int width = widget->width();
    const int x = gx + width + PopupWidth > desktopWidth ? top->x() - width : top->x() + PopupWidth;
    widget->move(x, top->y());
    widget->show();
}

void LUVideoControlBar::showRgbPanel()
{
    // This call builds the panel if needed, which is why the lines after it may use m_rgbPanel
    // directly. The first text is painted at once by setInfo, so it can be seen while the values
    // are being read.
    placeBesideWindow(colourPanel());
    m_rgbPanel->setInfo(languageText(554));
    loadColourValues();
    m_rgbPanel->setInfo(languageText(555));
}

// Runs on each slider change, since the panel emits its refresh request from valueChanged.
// Dragging a slider therefore writes all five values to the pane at every step.
void LUVideoControlBar::doRgbRefresh()
{
    if (!m_video)
        return;
    colourPanel()->setInfo(languageText(556));
    quint8 colour = 0, brightness = 0, contrast = 0, saturation = 0, sharpness = 0;
    m_rgbPanel->values(colour, brightness, contrast, saturation, sharpness);
    m_video->setVideoColor(colour, brightness, contrast, saturation, sharpness, 0);
    m_rgbPanel->setInfo(languageText(557));
}

void LUVideoControlBar::doRgbResetDefault()
{
    if (!m_video)
        return;
    colourPanel()->setInfo(languageText(558));
    m_video->setVideoColor(0, 0, 0, 0, 120, 1);
    // The panel does not know the values after a reset, so it reads them back from the pane.
    loadColourValues();
    m_rgbPanel->setInfo(languageText(559));
}

// The one way out for PTZ commands. The record must hold PtzRecordWords words. Without a channel
// or device it returns quietly, and a result of 1 from the device call is shown to the user as a
// failure.
void LUVideoControlBar::sendPtz(int command, const quint32 *record)
{
    const LUGroupChannel *channel = m_video ? m_video->channel() : nullptr;
    const LUDevice *device = channel ? griddevice::deviceOf(channel) : nullptr;
    if (!device)
        return;
    if (DevPTZControl(PaneSessions::of(device), command, record) == 1)
        liveview::toast(PtzFailedText);
}

void LUVideoControlBar::ptzNormalCtrl(quint32 command, quint32 value1, quint32 value2)
{
    const LUGroupChannel *channel = m_video ? m_video->channel() : nullptr;
    if (!channel)
        return;
    const quint32 record[PtzRecordWords] = {channel->NO, value1, value2, 0};
    sendPtz(int(command), record);
}

void LUVideoControlBar::ptzPresetCtrl(quint32 preset, quint32 command)
{
    const LUGroupChannel *channel = m_video ? m_video->channel() : nullptr;
    if (!channel)
        return;
    // Presets are sent one higher than the page counts them: preset 0 goes out as 1, preset 9 as
    // 10.
    const quint32 record[PtzRecordWords] = {channel->NO, preset + 1, 0, 0};
    sendPtz(int(command), record);
}

// The command is the same for every cruise action, and the mode travels in the record instead. The
// device is looked up here already because its kind decides the number.
void LUVideoControlBar::ptzCruiseCtrl(quint32 mode, quint32 number)
{
    const LUGroupChannel *channel = m_video ? m_video->channel() : nullptr;
    const LUDevice *device = channel ? griddevice::deviceOf(channel) : nullptr;
    if (!device)
        return;
    // Devices of kind 3 get number 1 whatever was chosen: a request with number 4 goes out as
    // channel, mode, 1, 0.
    if (DevInfo::deviceKind(device->devInfo) == 3)
        number = 1;
    const quint32 record[PtzRecordWords] = {channel->NO, mode, number, 0};
    sendPtz(CruiseCommand, record);
}

// Goes through the checks in order: a channel, the user's PTZ right, then the right of the account
// the device is logged in with. Each refusal shows its own message and returns. The page is built
// only after all of them pass, so a refused click costs nothing.
void LUVideoControlBar::openPtzPanel()
{
    const LUGroupChannel *channel = m_video ? m_video->channel() : nullptr;
    if (!channel) {
        liveview::toast(NoChannelText);
        return;
    }
    const LUCurUserRight *right = rights();
    if (!right || !right->canControlPtz(channel->ID)) {
        liveview::toast(NoPtzRightText);
        return;
    }
    // A channel whose parent is not a group device gives null here, and then the user's right
    // alone decides.
    const auto *node = qobject_cast<const LUGroupDevice *>(channel->parent());
    if (node && !node->hasDeviceChannelRight(DevicePtzRight, channel)) {
        liveview::toast(NoPtzRightText);
        return;
    }
    placeBesideWindow(ptzDialog());
}

// The right is asked again at the click because the button's enabled state dates from the last
// updateButtons and the rights may have changed since.
void LUVideoControlBar::doStartCapture()
{
    const LUGroupChannel *channel = m_video ? m_video->channel() : nullptr;
    if (!channel)
        return;
    const LUCurUserRight *right = rights();
    if (right && right->canCapture(channel->ID))
        m_video->capture();
    else
        liveview::toast(NoRightText);
}

void LUVideoControlBar::doStartOrStopRecord()
{
    const LUGroupChannel *channel = m_video ? m_video->channel() : nullptr;
    if (channel) {
        const LUCurUserRight *right = rights();
        if (!right || !right->canRecord(channel->ID)) {
            liveview::toast(NoRightText);
            return;
        }
        // The same call serves for starting and stopping; the pane knows which one is due. The
        // icon is updated afterwards from the state it reports.
        m_video->record();
    }
    updateRecordIcon();
}

void LUVideoControlBar::doOpenOrCloseSound()
{
    if (!m_video || !m_video->channel())
        return;
    m_video->openOrCloseSound();
    // The icon is set after the switch, from the pane's new state.
    m_sound->setIcon(sharedIcon(iconPath(m_video->isSoundOpen() ? QStringLiteral("playback-sound_on")
                                                           : QStringLiteral("playback-sound_off"))));
}

// Each call hands one zoom request to the pane. The popup calls this twice in a row for a plain
// click and counts on ending in the mode it began with.
void LUVideoControlBar::doSwitchMagnifierMode()
{
    if (m_video && m_video->channel())
        m_video->zoom();
}
