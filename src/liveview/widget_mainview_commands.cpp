/*
 * Carries out the live-view page's commands: stream changes, device time, alarm forwarding,
 * two-way talk and the control-bar buttons. Stream commands for a channel, device, group or the
 * whole model narrow down to setStream, which stores the type in the channel before touching the
 * pane that shows it. A command creates one MainStreamVerdict and passes it by reference through
 * those calls, so a refusal can be reported once at the end. Talk state is the handle kept on the
 * device, cleared by the talk button or by a posted event. The button handlers flip page flags
 * such as m_recordAll and m_playingAll and set icons to match.
 */
#include "liveview/widget_mainview.h"

#include "livepreview/griddevice.h"
#include "livepreview/liveviewlog.h"
#include "livepreview/panesessions.h"
#include "livepreview/previewregistry.h"
#include "livepreview/previewvideo.h"
#include "livepreview/previewvideoframe.h"
#include "liveview/devicetime.h"
#include "liveview/luvideoscreen.h"
#include "liveview/screenswitchctrlmenu.h"
#include "mediaui/liveviewflags.h"

#include "core/settings.h"
#include "data/dataservices.h"
#include "data/groupchanneltable.h"
#include "data/luclock.h"
#include "data/lucuruserright.h"
#include "data/lugroupsmodel.h"
#include "device/devicecustomevents.h"
#include "device/devicefacade.h"
#include "device/ludevice.h"

#include <QToolButton>
#include <QtEndian>

namespace {

// Goes to toastText as plain text, while the other messages here go to toast by number.
const QString OverloadText =
    QStringLiteral("Computer resources shortage,unable to set the main stream!");

bool compactEdition()
{
    return Settings::instance()->editionFlag(liveview::CompactEditionFlag);
}

// Without a rights object the answer is no, so setStream refuses rather than assumes a right.
bool mayView(const LUGroupChannel *channel)
{
    const LUCurUserRight *rights = Service::getCurUserRight();
    return rights && rights->canLiveView(channel->ID);
}

// Walks the model on each call, so the answer reflects the devices present now; null means the
// model or the device was not found. Group entries without a device are skipped before the ID is
// read.
LUDevice *deviceWithId(qint64 id)
{
    LUGroupsModel *model = Service::getGroupsModel();
    if (!model)
        return nullptr;
    for (LUGroup *group : model->groups())
        for (LUGroupDevice *groupDevice : group->groupDevices())
            if (LUDevice *device = groupDevice->device(); device && device->ID == id)
                return device;
    return nullptr;
}

} // namespace

// --- streams ---

bool Widget_MainView::lacksStream(const LUGroupChannel *channel, Stream stream) const
{
    // False means the stream may be tried, not that it exists: a missing device, a type other than
    // 3 or a device without channel records gives false, as does a request for the main stream.
    const LUDevice *device = griddevice::deviceOf(channel);
    if (stream == Stream::Main || !device || device->deviceType != 3 || !device->hasChannelRecords())
        return false;
    const quint32 bit = stream == Stream::Sub ? LUDevice::HasSubStream : LUDevice::HasThirdStream;
    return !(device->channelCapability(channel->NO) & bit);
}

// Returns true once the type is stored in the channel, even if the pane was held back or no pane
// shows the channel; false means nothing changed. The right and the capability are checked before
// the channel is written, so a refused request leaves StreamType as it was.
bool Widget_MainView::setStream(LUGroupChannel *channel, Stream stream, MainStreamVerdict &verdict)
{
    // An equal type returns before the checks, so repeating a command causes no table write, toast
    // or pane call for that channel.
    const int type = int(stream);
    if (!channel || channel->StreamType == type)
        return false;
    if (!mayView(channel)) {
        qCDebug(lcLiveView) << "stream change refused: no live-view right on" << channel->ID;
        return false;
    }
    // This message comes per channel: a device command over three channels that lack a sub stream
    // can show 1790 three times.
    if (lacksStream(channel, stream)) {
        liveview::toast(stream == Stream::Sub ? 1790 : 1789);
        return false;
    }
    channel->StreamType = quint16(type);
    // A failed table write is reported but not rolled back: the channel keeps the new type and the
    // pane step still follows.
    if (!GroupChannelTable().updateChannel(channel))
        liveview::toast(1044);
    PreviewVideo *pane = getPreviewVideo(channel);
    if (!pane)
        return true;
    // The verdict is asked for the main stream only, and only when a pane would change, so lighter
    // streams and channels without a pane cannot be refused. After a refusal the channel holds the
    // main type while its pane is left alone.
    if (stream != Stream::Main || verdict.allows())
        pane->setMainStream(type);
    return true;
}

// One toast for a command however many channels the load kept back.
void Widget_MainView::streamCommandDone(const MainStreamVerdict &verdict)
{
    // Reads what the allows() calls in setStream left in the verdict, so it must run after the
    // last channel.
    if (verdict.refused())
        liveview::toastText(OverloadText);
}

void Widget_MainView::streamOfDevice(LUGroupDevice *groupDevice, Stream stream,
                                     MainStreamVerdict &verdict)
{
    if (!groupDevice)
        return;
    for (LUGroupChannel *channel : groupDevice->channels())
        setStream(channel, stream, verdict);
}

void Widget_MainView::streamOfGroup(LUGroup *group, Stream stream)
{
    if (!group)
        return;
    // Created outside the loop: with a verdict for each device, the overload text could appear
    // several times for one command.
    MainStreamVerdict verdict(m_load);
    for (LUGroupDevice *groupDevice : group->groupDevices())
        streamOfDevice(groupDevice, stream, verdict);
    streamCommandDone(verdict);
}

void Widget_MainView::mainStream(LUGroupChannel *channel)
{
    MainStreamVerdict verdict(m_load);
    setStream(channel, Stream::Main, verdict);
    streamCommandDone(verdict);
}

void Widget_MainView::subStream(LUGroupChannel *channel)
{
    // Needed for setStream's signature only. It is not asked for a sub stream, so no
    // streamCommandDone follows; the mobile and device-wide variants below work the same way.
    MainStreamVerdict verdict(m_load);
    setStream(channel, Stream::Sub, verdict);
}

void Widget_MainView::mobileStream(LUGroupChannel *channel)
{
    MainStreamVerdict verdict(m_load);
    setStream(channel, Stream::Mobile, verdict);
}

void Widget_MainView::mainStream()
{
    mainStream(currentChannel());
}

void Widget_MainView::subStream()
{
    subStream(currentChannel());
}

void Widget_MainView::mobileStream()
{
    mobileStream(currentChannel());
}

void Widget_MainView::mainStreamAll1(LUGroupDevice *groupDevice)
{
    MainStreamVerdict verdict(m_load);
    streamOfDevice(groupDevice, Stream::Main, verdict);
    streamCommandDone(verdict);
}

void Widget_MainView::subStreamAll1(LUGroupDevice *groupDevice)
{
    MainStreamVerdict verdict(m_load);
    streamOfDevice(groupDevice, Stream::Sub, verdict);
}

void Widget_MainView::mobileStreamAll1(LUGroupDevice *groupDevice)
{
    MainStreamVerdict verdict(m_load);
    streamOfDevice(groupDevice, Stream::Mobile, verdict);
}

void Widget_MainView::mainStreamAll1()
{
    mainStreamAll1(currentGroupDevice());
}

void Widget_MainView::subStreamAll1()
{
    subStreamAll1(currentGroupDevice());
}

void Widget_MainView::mobileStreamAll1()
{
    mobileStreamAll1(currentGroupDevice());
}

void Widget_MainView::mainStreamAll()
{
    streamOfGroup(currentGroup(), Stream::Main);
}

void Widget_MainView::subStreamAll()
{
    streamOfGroup(currentGroup(), Stream::Sub);
}

void Widget_MainView::switchAllToLowerStream()
{
    LUGroupsModel *model = Service::getGroupsModel();
    if (!model)
        return;
    // An opening type of 2 picks Mobile and other results pick Sub. Neither asks the verdict, so
    // the sweep ends without streamCommandDone.
    MainStreamVerdict verdict(m_load);
    for (LUGroup *group : model->groups())
        for (LUGroupDevice *groupDevice : group->groupDevices())
            for (LUGroupChannel *channel : groupDevice->channels())
                setStream(channel,
                          griddevice::openingStreamType(channel) == 2 ? Stream::Mobile
                                                                      : Stream::Sub,
                          verdict);
}

// A two-state switch driven by the selected pane. Suppose lighter is 1: with m_streamMode at 1 the
// whole model goes to its lower streams, the mode becomes 0 and the selected pane gets 0. The next
// click finds 0, sets the mode to 1 and hands 1 to that pane alone. Without a playing pane that
// has a channel, neither mode nor icon changes.
void Widget_MainView::doSwitchAllStreamMode()
{
    PreviewVideoFrame *frame = m_screen->selectedVideo();
    PreviewVideo *pane = frame ? frame->pane() : nullptr;
    if (!pane || !pane->isPlaying() || !pane->channel())
        return;
    const int lighter = griddevice::openingStreamType(pane->channel());
    if (m_streamMode == lighter) {
        switchAllToLowerStream();
        m_streamMode = 0;
        setIcon(m_btnVideoMode, QStringLiteral("mainview_HD"));
    } else {
        m_streamMode = lighter;
        setIcon(m_btnVideoMode, QStringLiteral("mainview_SD"));
    }
    // Has to follow the sweep, which also covers the selected channel and would otherwise override
    // the 0 given to its pane.
    pane->setMainStream(m_streamMode);
    m_screen->setLastOpeningKind(LUVideoScreen::OpenedChannel);
}

// --- device time, alarm forwarding, talk ---

void Widget_MainView::setDevTimeAll()
{
    LUGroup *group = currentGroup();
    if (!group)
        return;
    for (LUGroupDevice *groupDevice : group->groupDevices()) {
        LUDevice *device = groupDevice->device();
        // Skips the device rather than returning, so one offline entry does not stop the rest of
        // the group.
        if (!device || groupDevice->loginState() != LUDevice::Online)
            continue;
        if (!mayConfigure(device)) {
            qCDebug(lcLiveView) << "device time refused: no right for device" << device->ID;
            continue;
        }
        QLUFactory *session = PaneSessions::of(device);
        // The query reaches this buffer through head, so it must have its full size before the
        // call and outlive it.
        QByteArray read(devicetime::CurrentSize, '\0');
        ParamQueryExRequest query{};
        query.param_id = devicetime::ParamId;
        query.head = read.data();
        query.head_size = devicetime::CurrentSize;
        // A failed read skips the device without a toast, as there is no current record to stamp.
        if (DevQueryParamEx(session, &query) != 0)
            continue;
        // Built from the record just read, with LUClock as the time source. Keeping it in a named
        // variable holds constData() valid through DevSetParam.
        const QByteArray record = devicetime::stamped(read, LUClock::instance()->now());
        qCDebug(lcLiveView) << "device time: writing a record of" << record.size() << "bytes";
        ParamSetRequest set{devicetime::ParamId, record.constData(), nullptr, 0, 0};
        liveview::toast(DevSetParam(session, &set) == 0 ? 649 : 1778);
    }
}

void Widget_MainView::subscribeAlarm(bool on)
{
    LUGroupDevice *groupDevice = currentGroupDevice();
    if (!groupDevice || !groupDevice->device()
        || groupDevice->loginState() != LUDevice::Online)
        return;
    // A true result from passwordGate ends the command before the alarm state is touched.
    if (passwordGate(groupDevice->device(), true))
        return;
    groupDevice->setAlarmEnabled(on);
}

void Widget_MainView::twowayAudio() {}

// Toggles on the device's talk handle and ignores its argument: with a handle the talk stops,
// without one it starts. Stopping is tested before talkSupport, so a running talk can be ended
// whatever that flag says.
void Widget_MainView::devDualTalk(bool on)
{
    Q_UNUSED(on)
    LUGroupDevice *groupDevice = currentGroupDevice();
    LUDevice *device = groupDevice ? groupDevice->device() : nullptr;
    if (!device || groupDevice->isVirtual)
        return;
    if (device->getLoginState() != LUDevice::Online) {
        liveview::toast(1043);
        return;
    }
    if (device->talkHandle()) {
        stopTalk(device);
        return;
    }
    if (!device->talkSupport) {
        qCDebug(lcLiveView) << "talk refused: device" << device->ID << "reports no talk";
        return;
    }
    // The event names the device by ID: the device may be gone when the
    // library's report arrives.
    const TalkRequest request{this, qintptr(device->ID)};
    // The handle doubles as the state: null reads as no talk, both at the next click and in
    // customEvent.
    device->setTalkHandle(DevStartDualTalk(PaneSessions::of(device), &request));
}

// Runs in the GUI thread only (the talk-end report arrives as a posted
// event), so the stop never waits on the library thread that reported.
void Widget_MainView::stopTalk(LUDevice *device)
{
    void *handle = device->talkHandle();
    // Cleared before the library call, so a talk-end event handled later finds no handle and does
    // not stop the same talk twice.
    device->setTalkHandle(nullptr);
    DevStopDualTalk(PaneSessions::of(device), handle);
}

void Widget_MainView::customEvent(QEvent *event)
{
    if (event->type() != QEvent::Type(TalkEventType))
        return QFrame::customEvent(event);
    const auto *talk = static_cast<QTalkEvent *>(event);
    if (talk->code() != QTalkEvent::DeviceEndedTalk)
        return;
    // Both tests are needed: the lookup fails for a removed device, and the handle is null when
    // the button stopped the talk first.
    if (LUDevice *device = deviceWithId(qint64(talk->userValue())); device && device->talkHandle())
        stopTalk(device);
}

// --- control-bar buttons ---

void Widget_MainView::doRecordButtonClicked()
{
    if (!compactEdition()) {
        m_screen->startOrStopRecord();
        return;
    }
    // The screen gets the state from before the click: with m_recordAll false it is passed false,
    // then the flag turns true and the _r icon appears. Flipping first would invert the argument.
    m_screen->switchAllRecord(m_recordAll);
    m_recordAll = !m_recordAll;
    setIcon(m_btnRecording, m_recordAll ? QStringLiteral("playback-record_r")
                                        : QStringLiteral("playback-record"));
}

void Widget_MainView::doCaptureButtonClicked()
{
    if (compactEdition())
        m_screen->StartAllVideoCapture();
    else
        m_screen->startCapture();
}

void Widget_MainView::doSoundButtonClicked()
{
    if (!Settings::instance()->multipleSounds.value()) {
        m_screen->hideControlBar();
        if (PreviewVideoFrame *frame = m_screen->selectedVideo(); frame && frame->channel()) {
            frame->openOrCloseSound();
            // Runs after the toggle because it reads the icon's state back from the pane.
            updateSoundButton();
        }
        return;
    }
    // As with recording, the screen receives the old flag and the flip follows.
    m_screen->switchAllSound(m_soundAll);
    m_soundAll = !m_soundAll;
    if (!m_soundAll) {
        setIcon(m_btnVolume, QStringLiteral("playback-sound_off"));
        return;
    }
    setIcon(m_btnVolume, QStringLiteral("playback-sound_on"));
    m_screen->closeOtherSoundSwitches();
}

void Widget_MainView::updateSoundButton()
{
    PreviewVideoFrame *frame = m_screen->selectedVideo();
    // With no channel in the selection the old icon stays.
    if (!frame || !frame->channel())
        return;
    setIcon(m_btnVolume, frame->pane()->isSoundOpen() ? QStringLiteral("playback-sound_on")
                                                      : QStringLiteral("playback-sound_off"));
}

void Widget_MainView::doStopAllClicked()
{
    if (!compactEdition()) {
        m_screen->stopAllPreview();
        m_switchMenu->stopAll();
        return;
    }
    // The resets below run whichever way the toggle went, so after a click here the four buttons
    // are disabled and m_soundAll is false.
    togglePlayAll();
    setIcon(m_btnRecording, QStringLiteral("playback-record"));
    for (QToolButton *b : {m_btnRecording, m_btnCapture, m_btnVideoMode, m_btnVolume})
        b->setEnabled(false);
    setIcon(m_btnVolume, QStringLiteral("playback-sound_off"));
    m_soundAll = false;
}

void Widget_MainView::togglePlayAll()
{
    if (m_playingAll) {
        m_screen->stopAllPreview();
        setIcon(m_btnStopAll, QStringLiteral("mainview-play"));
        m_playingAll = false;
        return;
    }
    // Set first, so the kind is in place while openAllGroups runs.
    m_screen->setLastOpeningKind(LUVideoScreen::OpenedGroup);
    m_screen->openAllGroups();
    setIcon(m_btnStopAll, QStringLiteral("mainview-stop"));
    m_playingAll = true;
    m_switchMenu->stopAll();
}
