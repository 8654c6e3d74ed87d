/*
 * Fills the windows of the live-view grid with channels, empties them, and brings back channels
 * whose stream was lost. Requests for a channel, a device, a group or a tree drop are sorted by
 * state and rights before setChannel binds a channel to a window. A lost stream puts its channel
 * into m_waiting with its window number; a login or a pass of reopenDue binds it again, paced by
 * m_reopens. m_reopenIds is a separate list, filled by a stop that restoreOpenChannels can undo.
 * The rest sends commands to the selected or to the bound windows and runs the context menu, which
 * buildMenu has to create before the first right click.
 */
#include "liveview/luvideoscreen.h"

#include "livepreview/griddevice.h"
#include "livepreview/liveviewlog.h"
#include "livepreview/previewregistry.h"
#include "livepreview/previewvideo.h"
#include "livepreview/previewvideoframe.h"
#include "liveview/grouptreedrag.h"
#include "liveview/videocontrolbarmanager.h"
#include "mediaui/certificatetrust.h"
#include "mediaui/liveviewflags.h"
#include "mediaui/luvideoscreenlayout.h"
#include "mediaui/passwordgate.h"

#include "core/iconpath.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "data/dataservices.h"
#include "data/grouplogids.h"
#include "data/luclock.h"
#include "data/lucuruserright.h"
#include "data/ludevicesmodel.h"
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "data/lulog.h"
#include "device/deviceoptions.h"
#include "device/ludevice.h"
#include "mediaui/widget_changepwd.h"
#include "widgets/dialog_base.h"
#include "widgets/tabpage.h"

#include <QApplication>
#include <QDropEvent>
#include <QMenu>
#include <QMouseEvent>

namespace {

// With this flag set channels may fill MaxFrames windows, without it half as many; bindChannels
// and windowForWaiting must apply the same limit.
constexpr int WideGridFlag = 8;
// Without this flag checkPlaybackPage leaves playback alone; with it a busy playback tab is
// stopped before live view opens, and the menu hides its PTZ entry.
constexpr int KeepStreamFlag = 18;
constexpr int OtherPrevPageTextFlag = 15;
constexpr int RightLiveView = 0;

bool editionFlag(int n)
{
    return Settings::instance()->editionFlag(n);
}

// Without a rights object the answer is no, so nothing opens before the user's rights are there.
bool canLiveView(const LUGroupChannel *channel)
{
    const LUCurUserRight *rights = Service::getCurUserRight();
    return rights && rights->canLiveView(channel->ID);
}

// A channel with no group device passes here, which leaves the decision to the user's own right.
bool deviceAllows(const LUGroupChannel *channel, int kind)
{
    const LUGroupDevice *groupDevice = channel->groupDevice();
    return !groupDevice || groupDevice->hasDeviceChannelRight(kind, channel);
}

// Open counts as well as Idle, so a channel that is already playing can be asked for again; any
// other state is treated as offline by the callers.
bool previewable(const LUGroupChannel *channel)
{
    return channel->previewState() == LUGroupChannel::Idle
           || channel->previewState() == LUGroupChannel::Open;
}

// Why a device the client no longer tries to log in stays away (a refused
// password, a device out of reach), in the words of its tip in the tree;
// empty while it is online or its session still reconnects. Without it
// the wall said "offline, reconnecting" of a device that answers and that
// nothing would try again.
QString givenUpReason(const LUGroupDevice *groupDevice)
{
    const LUDevice *device = groupDevice ? groupDevice->device() : nullptr;
    if (!device || device->getLoginState() == LUDevice::Online || device->getSession() ||
        device->lastError.isEmpty())
        return {};
    return groupDevice->Name + device->lastError;
}

} // namespace

bool LUVideoScreen::channelAllowed(const LUGroupChannel *channel) const
{
    return canLiveView(channel) && deviceAllows(channel, RightLiveView);
}

void LUVideoScreen::restartRelayLimit(const LUGroupChannel *channel)
{
    // Starting a running timer begins its countdown anew, so each opening over a relay gets the
    // full limit again. Channels reached without a relay leave the timer untouched.
    if (griddevice::relayMode(griddevice::deviceOf(channel)))
        m_relayTimer.start(LUClock::instance()->timerInterval(RelayLimitMs));
}

bool LUVideoScreen::checkPlaybackPage()
{
    if (!editionFlag(KeepStreamFlag))
        return true;
    // The search covers every top-level window, as the playback page may sit in another one than
    // this grid. It ends at the first busy tab, so at most one tab is stopped.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *page = window->findChild<QWidget *>(PageName::of(ViewType::Playback));
        if (TabPage *tab = page ? tabPageOf(page) : nullptr; tab && tab->isBusy()) {
            tab->stop();
            break;
        }
    }
    return true;
}

// Opens one channel in the selected window, replacing what it shows; with no selection a window is
// picked and becomes the selected one. The state is checked before the rights, so an offline
// channel the user may not see is reported as offline.
void LUVideoScreen::openChannel(LUGroupChannel *channel)
{
    m_lastOpeningKind = OpenedChannel;
    if (!channel)
        return;
    restartRelayLimit(channel);
    checkPlaybackPage();
    // Set before setChannel, which is given the channel but no stream type of its own.
    channel->StreamType = quint16(griddevice::openingStreamType(channel));
    if (!previewable(channel)) {
        if (const QString reason = givenUpReason(channel->groupDevice()); !reason.isEmpty())
            liveview::toastText(reason);
        else
            liveview::toast(578);
        return;
    }
    if (!channelAllowed(channel)) {
        // Named like the refusals of a whole device, with the right it
        // lacks: a double click or a drop gives no other sign.
        toastRefused({channel}, languageText(1482) + QLatin1Char(' ') +
                                    liveview::lacksRightText(liveview::LiveViewRightText));
        return;
    }
    if (m_frames.isEmpty())
        return;
    if (m_selected) {
        m_selected->setChannel(channel);
        if (Settings::instance()->autoOpenSound.value())
            m_selected->setSound(true);
    } else {
        // The last window is the fallback when none is free, and its channel is then replaced.
        // With four windows and the first two taken the third is used; with all four taken it is
        // the fourth.
        PreviewVideoFrame *target = m_frames.last();
        for (PreviewVideoFrame *frame : std::as_const(m_frames)) {
            if (!frame->channel()) {
                target = frame;
                break;
            }
        }
        target->setChannel(channel);
        setSelectedVideo(target);
    }
    syncGroupTree();
    updatePageInfo();
}

void LUVideoScreen::openChannels(const QList<LUGroupChannel *> &channels)
{
    // The index -1 matches no layout, so the requested layout follows the number of open windows
    // alone.
    openChannels(channels, -1);
}

void LUVideoScreen::openChannels(const QList<LUGroupChannel *> &channels, int layoutIndex)
{
    bindChannels(channels, layoutIndex, PreviewVideoFrame::Opening::Operator);
}

// Puts the channels into the free windows in order and then asks for a layout that fits. Null
// entries and channels already shown are skipped, which also covers a channel listed twice.
// Windows in use are never taken over; channels that find no free window below the limit are left
// out.
void LUVideoScreen::bindChannels(const QList<LUGroupChannel *> &channels, int layoutIndex,
                                 PreviewVideoFrame::Opening opening)
{
    if (!channels.isEmpty())
        restartRelayLimit(channels.first());
    const int limit = editionFlag(WideGridFlag) ? MaxFrames : MaxFrames / 2;
    // Both settings are needed here, because several windows may start at once and each would
    // sound; openChannel, which opens one, asks only for the first.
    const bool sound = Settings::instance()->autoOpenSound.value()
                       && Settings::instance()->multipleSounds.value();
    // The next channel to place is j, the next window to try is k. With windows 0 and 2 taken, the
    // first channel goes to window 1, then k moves past 1 and 2 and the second channel goes to
    // window 3. A placed channel is stepped over by the shown-already test of the next round.
    int j = 0;
    int k = 0;
    while (j < channels.size()) {
        if (!channels[j] || getPreviewVideo(channels[j])) {
            ++j;
            continue;
        }
        while (k < m_frames.size() && m_frames[k]->channel())
            ++k;
        // At this point k may equal the number of frames; only a true result of ensureFrame makes
        // m_frames[k] valid below.
        if (k >= limit || !ensureFrame(k))
            break;
        m_frames[k]->setChannel(channels[j], opening);
        if (sound)
            m_frames[k]->setSound(true);
        // A channel the pane could not take stays unshown; without this the
        // same channel would be offered to every free frame.
        if (!getPreviewVideo(channels[j]))
            ++j;
    }
    updatePageInfo();
    int count = getOpenedVideoCount();
    LUVideoScreenLayoutManager *layouts = LUVideoScreenLayoutManager::instance();
    // A valid layout index can only lower the count: 12 open windows under a layout of 4 give 4,
    // while 3 open windows stay 3.
    if (layouts && layoutIndex >= 0 && layoutIndex < layouts->layoutCount())
        count = qMin(count, layouts->layoutAt(layoutIndex)->windowCount());
    // This comes after the cap, so a count of 8 goes out as 9 whether 8 windows are open or a
    // layout of 8 cut the number down.
    if (count == 8)
        count = 9;
    emit ChangeScreenLayoutRequest(count);
}

void LUVideoScreen::toastRefused(const QList<LUGroupChannel *> &refused, const QString &tail,
                                 const QString &extra)
{
    // With nothing refused no message appears, and tail and extra are dropped with it. One refused
    // channel is named; two or more share a text without names.
    if (refused.isEmpty())
        return;
    QString text = refused.size() == 1
                       ? languageText(576) + refused.first()->Name + QLatin1Char(' ')
                       : languageText(577);
    liveview::toastText(text + tail + extra);
}

// Opens the channels of one online device that pass both checks, and reports the others in a
// single message. A null device is handled like an offline one, since givenUpReason has no reason
// to give for it.
void LUVideoScreen::openDeviceRequest(LUGroupDevice *groupDevice, const QModelIndex &index)
{
    Q_UNUSED(index)
    checkPlaybackPage();
    if (!groupDevice || groupDevice->loginState() != LUDevice::Online) {
        if (const QString reason = givenUpReason(groupDevice); !reason.isEmpty())
            liveview::toastText(reason);
        else
            liveview::toast(579);
        return;
    }
    QList<LUGroupChannel *> open, refused;
    bool offline = false;
    for (LUGroupChannel *channel : groupDevice->channels()) {
        channel->StreamType = quint16(griddevice::openingStreamType(channel));
        if (previewable(channel) && channelAllowed(channel)) {
            open.append(channel);
            continue;
        }
        refused.append(channel);
        // One offline channel is enough to choose the text for the whole message: of three refused
        // channels, one offline and two without the right, all three are reported with text 578.
        offline = offline || !previewable(channel);
    }
    toastRefused(refused, offline ? languageText(578) : languageText(1482));
    openChannels(open, -1);
}

// Collects the channels of all devices in the group before anything opens, so they fill the
// windows in one pass with one layout request. A device that is still connecting, or that needs a
// new password first, is passed over and does not hold up the others.
void LUVideoScreen::openGroupRequest(LUGroup *group, const QModelIndex &index)
{
    Q_UNUSED(index)
    checkPlaybackPage();
    if (!group)
        return;
    QList<LUGroupChannel *> open, refused;
    bool skipped = false;
    for (LUGroupDevice *groupDevice : group->groupDevices()) {
        if (groupDevice->loginState() == LUDevice::Connecting) {
            skipped = true;
            continue;
        }
        LUDevice *device = groupDevice->device();
        if (!device)
            continue;
        if (griddevice::needsPasswordChange(device)) {
            askNewPassword(device);
            continue;
        }
        for (LUGroupChannel *channel : groupDevice->channels()) {
            if (!channelAllowed(channel)) {
                refused.append(channel);
            } else if (device->deviceType != 3) {
                open.append(channel);
            } else if (device->hasChannelRecords()) {
                if (device->channelConnectState(channel->NO) == LUDevice::ChannelConnected)
                    open.append(channel);
                else
                    refused.append(channel);
            }
        }
    }
    toastRefused(refused, languageText(1482), skipped ? languageText(578) : QString());
    // Done for the accepted channels only, and before openChannels, which starts binding them at
    // once.
    for (LUGroupChannel *channel : std::as_const(open))
        channel->StreamType = quint16(griddevice::openingStreamType(channel));
    openChannels(open, -1);
}

void LUVideoScreen::openAllGroups()
{
    // The groups are opened one after the other, so a later group gets the windows the earlier
    // ones left free, and each group sends its own refusal message and layout request.
    if (LUGroupsModel *model = Service::getGroupsModel())
        for (LUGroup *group : model->groups())
            openGroupRequest(group, QModelIndex());
}

void LUVideoScreen::askNewPassword(LUDevice *device)
{
    askNewDevicePassword(device, {573, 574, 575, &liveview::toast});
}

// --- stopping and reopening ---

void LUVideoScreen::rememberForReopen(const LUGroupChannel *channel)
{
    // Each ID is kept once, in the order of the windows, which is also the order in which
    // restoreOpenChannels binds them. A second stop before the restore adds only channels not yet
    // listed.
    if (channel && !m_reopenIds.contains(channel->ID))
        m_reopenIds.append(channel->ID);
}

void LUVideoScreen::stopFrames(bool rememberChannels)
{
    for (PreviewVideoFrame *frame : std::as_const(m_frames)) {
        if (!frame->channel())
            continue;
        // Read before stopPreview, so the ID is kept whatever the stop does to the frame's
        // channel.
        if (rememberChannels)
            rememberForReopen(frame->channel());
        frame->stopPreview();
    }
    hideControlBar();
    updatePageInfo();
    syncGroupTree();
}

// Stops the selected window alone; m_waiting is left as it is, so channels waiting for other
// windows still come back. Without a selection only the page info and the tree are refreshed.
void LUVideoScreen::stopCurPreview()
{
    if (m_selected) {
        m_selected->stopPreview();
        hideControlBar();
    }
    updatePageInfo();
    syncGroupTree();
}

void LUVideoScreen::stopAllPreview()
{
    // The operator emptied the grid: nothing waits to come back either.
    // A window waiting for its stream still showed the operator's view,
    // which ends here as surely as a playing one's.
    for (auto it = m_waiting.cbegin(); it != m_waiting.cend(); ++it)
        if (const LUGroupChannel *channel = channelById(it.key()))
            logStopPreview(logIdsOf(channel));
    // Cleared only now, because the loop above needs the entries to log the end of each view.
    m_waiting.clear();
    m_reopens.clear();
    stopFrames(false);
    // With m_waiting empty this takes the waiting text off every window.
    showWaitingStates();
}

void LUVideoScreen::MutexStopAllPreview()
{
    // The shown channels are noted for restoreOpenChannels. Unlike stopAllPreview this leaves
    // m_waiting and m_reopens alone, so channels that were waiting go on waiting.
    stopFrames(true);
}

void LUVideoScreen::waitForLogin(LUGroupChannel *channel, int window)
{
    // A channel waits for one window at a time: a later loss in another window replaces the
    // number. The unique connection keeps repeated losses from running the slot several times per
    // login; it may outlive the wait, as openWaitingChannels ignores channels that are not in
    // m_waiting.
    m_waiting.insert(channel->ID, window);
    connect(channel, &LUGroupChannel::LoginSuccess, this, &LUVideoScreen::openWaitingChannels,
            Qt::UniqueConnection);
}

void LUVideoScreen::doStreamLost(PreviewVideoFrame *frame, LUGroupChannel *channel,
                                 bool loggedInSince, bool overload)
{
    // Whether the device has logged in since the stream was asked for no
    // longer matters: the channel is tried again in any case.
    Q_UNUSED(loggedInSince)
    const int window = int(m_frames.indexOf(frame));
    // The index is -1 for a frame that is not in this grid, and then there is no window to come
    // back to.
    if (!channel || window < 0)
        return;
    waitForLogin(channel, window);
    // The first loss creates the entry and later ones find it, so the pauses go on from where the
    // pacing stood instead of starting over.
    Reopen &reopen = m_reopens[channel->ID];
    const int pause = reopen.pacing.next();
    // The window tells why it is dark; the terminal hears it too, once for
    // each rest, as a window given up for the machine's load looks the
    // same as a lost one from outside.
    if (overload && !reopen.overload)
        qCWarning(lcLiveView, "window %d (%s): its picture fell behind on an overloaded computer;"
                  " its stream rests %d s and reopens by itself",
                  window + 1, qUtf8Printable(channel->Name), OverloadRestMs / 1000);
    reopen.overload = overload;
    // The due time is counted on m_reopenClock. At 10000 ms with a pause of 2000 the channel is
    // due at 12000; under overload the pause is raised to OverloadRestMs if it is shorter.
    reopen.dueMs = m_reopenClock.elapsed() + (overload ? std::max(pause, OverloadRestMs) : pause);
    // A running timer is not started again, as losses in quick succession would otherwise keep
    // pushing its next tick away.
    if (!m_reopenTimer.isActive())
        m_reopenTimer.start();
    showWaitingStates();
}

// Goes through the planned reopenings, tries those that are due and drops entries that no longer
// apply. A dueMs of -1 marks an entry whose try has been made; it stays only while its channel is
// bound to a window, so that another loss finds the same pacing.
void LUVideoScreen::reopenDue()
{
    const qint64 now = m_reopenClock.elapsed();
    bool planned = false;
    for (auto it = m_reopens.begin(); it != m_reopens.end();) {
        LUGroupChannel *channel = m_waiting.contains(it.key()) || it->dueMs < 0
                                      ? channelById(it.key())
                                      : nullptr;
        // Gone, closed by the operator meanwhile, or open and not yet
        // playing (its pacing is kept until its picture comes).
        if (!channel || (!m_waiting.contains(it.key()) && !getPreviewVideo(channel))) {
            it = m_reopens.erase(it);
            continue;
        }
        if (it->dueMs >= 0 && now >= it->dueMs) {
            // Suppose the entry was due at 12000 and now is 12050. It is marked as tried, and if
            // the channel still waits afterwards with a next pause of 4000, it is due again at
            // 16050.
            it->dueMs = -1;
            // Cleared before the try, because openWaitingChannels ends in showWaitingStates, which
            // would otherwise still show the overload text.
            it->overload = false;
            openWaitingChannels({channel});
            // Still waiting (its device is away, or no window is free): the
            // next look comes later.
            if (m_waiting.contains(channel->ID))
                it->dueMs = now + it->pacing.next();
        }
        planned = planned || it->dueMs >= 0;
        ++it;
    }
    // Entries may remain, but none has a due time; the next doStreamLost starts the timer again.
    if (!planned)
        m_reopenTimer.stop();
    showWaitingStates();
}

// Works out the text of every window afresh from m_waiting, m_reopens and the device states, so it
// can be called after any change to them. A window with a channel, or with none waiting for it,
// gets an empty text.
void LUVideoScreen::showWaitingStates()
{
    QHash<int, qint64> waitingByWindow;
    // Turned round from channel to window into window to channel. If two channels wait for the
    // same window, the one visited last gives the text.
    for (auto it = m_waiting.cbegin(); it != m_waiting.cend(); ++it)
        waitingByWindow.insert(it.value(), it.key());
    // Asked of the library once per device and look: a wall of one
    // recorder waits in many windows.
    QHash<const LUDevice *, bool> certificateChanged;
    const auto refusedForCertificate = [&certificateChanged](const LUDevice *device) {
        auto known = certificateChanged.constFind(device);
        if (known == certificateChanged.cend())
            known = certificateChanged.insert(device, hasChangedCertificate(device));
        return *known;
    };
    for (int k = 0; k < m_frames.size(); ++k) {
        PreviewVideoFrame *frame = m_frames[k];
        const auto waiting = waitingByWindow.constFind(k);
        LUGroupChannel *channel =
            frame->channel() || waiting == waitingByWindow.cend() ? nullptr : channelById(*waiting);
        if (!channel) {
            frame->setWaitingText({});
            continue;
        }
        const LUGroupDevice *groupDevice = channel->groupDevice();
        const auto reopen = m_reopens.constFind(channel->ID);
        QString text;
        // The order of the tests matters, since several can hold at once. The overload rest comes
        // first, then the changed certificate, as it tells the user what to do, then the reason
        // for giving up. The general offline text follows, and the channel's own state is looked
        // at only once its device is online.
        if (reopen != m_reopens.cend() && reopen->overload)
            text = tr("Paused: computer overloaded, reopens by itself");
        else if (groupDevice && groupDevice->loginState() != LUDevice::Online &&
                 refusedForCertificate(groupDevice->device()))
            text = tr("Device certificate changed: right-click the device in the tree and choose "
                      "\"%1\"")
                       .arg(DeviceOptions::trustActionText());
        else if (const QString reason = givenUpReason(groupDevice); !reason.isEmpty())
            text = reason;
        else if (!groupDevice || groupDevice->loginState() != LUDevice::Online)
            text = tr("Device offline, reconnecting");
        else if (!previewable(channel))
            text = tr("Channel offline");
        else
            text = tr("Stream lost, retrying");
        frame->setWaitingText(text);
    }
}

// Finds a window for a returning channel: its own if that is free, otherwise the first free one
// below the limit, or -1. If window 5 has been taken meanwhile and 0 to 2 are in use, the channel
// goes to 3.
int LUVideoScreen::windowForWaiting(int own)
{
    const int limit = editionFlag(WideGridFlag) ? MaxFrames : MaxFrames / 2;
    // The tests build on each other: the range comes before ensureFrame, and ensureFrame before
    // m_frames is indexed.
    if (own >= 0 && own < limit && ensureFrame(own) && !m_frames[own]->channel())
        return own;
    for (int k = 0; k < limit; ++k) {
        if (!ensureFrame(k))
            return -1;
        if (!m_frames[k]->channel())
            return k;
    }
    return -1;
}

// Reached from a channel's login signal and from reopenDue. Only channels in m_waiting are
// considered, and one that cannot be shown yet keeps its entry for a later call.
void LUVideoScreen::openWaitingChannels(const QList<LUGroupChannel *> &channels)
{
    bool opened = false;
    for (LUGroupChannel *channel : channels) {
        // A null channel gets the end iterator too, so the one test below skips it along with
        // channels that do not wait.
        const auto waiting = channel ? m_waiting.constFind(channel->ID) : m_waiting.cend();
        if (waiting == m_waiting.cend())
            continue;
        // Shown elsewhere by now, or no longer the user's to see: it
        // waits no more.
        if (getPreviewVideo(channel) || !channelAllowed(channel)) {
            m_waiting.erase(waiting);
            continue;
        }
        // A channel the device reports offline keeps waiting for a later
        // login; so does every channel of a device that is not logged in:
        // the pane would be bound with no stream to watch, and the
        // device's return would find no window waiting for it.
        const LUGroupDevice *groupDevice = channel->groupDevice();
        if (!previewable(channel) || !groupDevice
            || groupDevice->loginState() != LUDevice::Online)
            continue;
        const int window = windowForWaiting(*waiting);
        if (window < 0)
            continue;
        // Taken out before setChannel, so that a loss reported while binding can enter the channel
        // again without that new entry being erased here.
        m_waiting.erase(waiting);
        m_frames[window]->setChannel(channel, PreviewVideoFrame::Opening::Retry);
        opened = true;
    }
    showWaitingStates();
    if (!opened)
        return;
    updatePageInfo();
    if (m_selected)
        emit curVideoStatusChanged(m_selected);
}

void LUVideoScreen::restoreOpenChannels(int layoutIndex)
{
    checkPlaybackPage();
    // Channels deleted since the stop are simply not found; the list is
    // used once.
    QList<LUGroupChannel *> channels;
    for (qint64 id : std::as_const(m_reopenIds))
        if (LUGroupChannel *channel = channelById(id))
            channels.append(channel);
    // Emptied before the channels are bound, so a stop that follows starts a new list.
    m_reopenIds.clear();
    // Bound directly and not through openChannels, which would mark the opening as the operator's.
    bindChannels(channels, layoutIndex, PreviewVideoFrame::Opening::Restore);
}

void LUVideoScreen::doStopRelayPreview()
{
    // The timer stays off until restartRelayLimit starts it for the next channel opened over a
    // relay.
    m_relayTimer.stop();
    LUGroupsModel *model = Service::getGroupsModel();
    if (!model)
        return;
    for (LUGroup *group : model->groups()) {
        for (LUGroupDevice *groupDevice : group->groupDevices()) {
            // Devices reached without a relay have no time limit, and their windows play on.
            if (!griddevice::relayMode(groupDevice->device()))
                continue;
            for (LUGroupChannel *channel : groupDevice->channels()) {
                if (PreviewVideo *pane = getPreviewVideo(channel); pane && pane->frame())
                    pane->frame()->stopPreview();
                liveview::toastText(QStringLiteral("Connection time's up.Please reconnect."));
            }
        }
    }
}

// --- commands for the selected window and for all windows ---

void LUVideoScreen::startCapture()
{
    if (m_selected)
        m_selected->capture();
}

void LUVideoScreen::startOrStopRecord()
{
    if (!m_selected)
        return;
    m_selected->record();
    m_manager->updateButtonStatus();
    emit curVideoStatusChanged(m_selected);
}

void LUVideoScreen::switchRecord()
{
    if (m_selected)
        m_selected->switchRecord();
}

void LUVideoScreen::openPtzPanel()
{
    m_manager->openPtzPanel();
}

// Runs act on the frames that have a channel, in grid order. It must not add or remove frames,
// because the loop is walking m_frames itself.
void LUVideoScreen::forEachBound(const std::function<void(PreviewVideoFrame *)> &act) const
{
    for (PreviewVideoFrame *frame : m_frames)
        if (frame->channel())
            act(frame);
}

void LUVideoScreen::afterAllCommand()
{
    m_manager->updateButtonStatus();
    // Nothing checks m_selected here, unlike in startOrStopRecord, so receivers of this signal
    // have to cope with a null frame.
    emit curVideoStatusChanged(m_selected);
}

void LUVideoScreen::setAllSound(bool open)
{
    // Without the setting for several sounds this does nothing at all, for closing as well as for
    // opening.
    if (!Settings::instance()->multipleSounds.value())
        return;
    forEachBound([open](PreviewVideoFrame *f) { f->setSound(open); });
    afterAllCommand();
}

void LUVideoScreen::openAllVideosSound()
{
    setAllSound(true);
}

void LUVideoScreen::closeAllVideosSound()
{
    setAllSound(false);
}

void LUVideoScreen::switchAllSound(bool soundOn)
{
    // The argument is the present state, not the wanted one: true means the sound is on and gets
    // switched off. switchAllRecord reads its argument the same way.
    if (soundOn)
        closeAllVideosSound();
    else
        openAllVideosSound();
}

void LUVideoScreen::closeOtherSoundSwitches()
{
    forEachBound([this](PreviewVideoFrame *f) {
        // With no window selected this holds for every bound frame, and all their switches go off.
        if (f != m_selected)
            f->setSoundSwitch(false);
    });
}

// The record command is a toggle: only the panes in the other state get it.
void LUVideoScreen::toggleRecordWhere(bool recording)
{
    forEachBound([recording](PreviewVideoFrame *f) {
        if (f->pane()->isRecording() == recording)
            f->record();
    });
    afterAllCommand();
}

void LUVideoScreen::StartAllVideoRecord()
{
    // The argument names the panes to act on by their present state: false picks those that are
    // not recording and starts them, while running recordings are left alone.
    toggleRecordWhere(false);
}

void LUVideoScreen::StopAllVideoRecord()
{
    toggleRecordWhere(true);
}

void LUVideoScreen::switchAllRecord(bool recording)
{
    if (recording)
        StopAllVideoRecord();
    else
        StartAllVideoRecord();
}

void LUVideoScreen::StartAllVideoCapture()
{
    forEachBound([](PreviewVideoFrame *f) { f->capture(); });
}

void LUVideoScreen::captureAll()
{
    StartAllVideoCapture();
}

void LUVideoScreen::doVideoModeSwicthClicked()
{
    forEachBound([](PreviewVideoFrame *f) { f->switchProportion(); });
}

void LUVideoScreen::setAllStreamType(int type)
{
    forEachBound([type](PreviewVideoFrame *f) { f->pane()->setMainStream(type); });
}

void LUVideoScreen::onStopRecord(const QString &text)
{
    Q_UNUSED(text)
    forEachBound([](PreviewVideoFrame *f) {
        // Only panes that are recording are told. The call goes to the pane and not to the frame,
        // and no button update or status signal follows as it does after toggleRecordWhere.
        if (f->pane()->isRecording())
            f->pane()->record();
    });
}

// --- frames swapping and drops from the group tree ---

void LUVideoScreen::doSwitchVideoFrame(PreviewVideoFrame *first, PreviewVideoFrame *second)
{
    // Exchanges two windows. Inside one grid only the places in m_frames change and no channel is
    // set again, so the streams are not restarted; between two grids the channels themselves are
    // exchanged.
    if (!first || !second || first == second)
        return;
    const int a = int(m_frames.indexOf(first));
    const int b = int(m_frames.indexOf(second));
    if (a < 0 || b < 0) {
        // Across grids the panes belong to their frames: the channels move
        // and both streams start anew.
        LUGroupChannel *firstChannel = first->channel();
        LUGroupChannel *secondChannel = second->channel();
        // Emptied first so that no channel sits in two frames at once. With A in the first and B
        // in the second, the steps give none and B, then none and A, then B and A; both channels
        // were read before, as the frames lose them on the way.
        first->setChannel(nullptr);
        second->setChannel(firstChannel);
        first->setChannel(secondChannel);
        if (auto *screen = qobject_cast<LUVideoScreen *>(first->parentWidget()))
            screen->hideControlBar();
        return;
    }
    m_frames.swapItemsAt(a, b);
    syncView();
    // The page is laid out again from the same first window, so the swap does not turn the page.
    restoreLayout(m_firstShown);
}

// Only the live-view tree of this process may drop here (its payload is
// an ID the groups model resolves); everything else is ignored.
bool LUVideoScreen::takeTreeDrag(QDropEvent *event)
{
    if (!grouptreedrag::acceptable(event->source(), event->mimeData())) {
        event->ignore();
        return false;
    }
    // accept() keeps the action set here, while acceptProposedAction() would put the proposed one
    // back.
    event->setDropAction(Qt::MoveAction);
    event->accept();
    return true;
}

void LUVideoScreen::dragEnterEvent(QDragEnterEvent *event)
{
    takeTreeDrag(event);
}

void LUVideoScreen::dragMoveEvent(QDragMoveEvent *event)
{
    takeTreeDrag(event);
}

// The drop's own position is where the pointer was when the button went
// up; the pointer may have moved on since.
PreviewVideoFrame *LUVideoScreen::frameAt(const QPoint &gridPos) const
{
    // The position is in this widget's coordinates, which fits geometry() because that is relative
    // to the parent. Hidden frames are passed over, since their old geometry may still cover the
    // point.
    for (PreviewVideoFrame *frame : m_frames)
        if (frame->isVisible() && frame->geometry().contains(gridPos))
            return frame;
    return nullptr;
}

void LUVideoScreen::selectFrameAt(const QPoint &gridPos)
{
    // A drop between the windows leaves the selection as it was, and a dropped channel then goes
    // to the window selected before.
    if (PreviewVideoFrame *frame = frameAt(gridPos))
        setSelectedVideo(frame);
}

// Opens what was dropped, by the type of the node. A group or a device spreads over the free
// windows and leaves no window selected, while a channel goes to the window under the pointer. A
// device that needs a new password is asked for it first, and nothing opens in that drop.
void LUVideoScreen::dropEvent(QDropEvent *event)
{
    if (!takeTreeDrag(event))
        return;
    QObject *node = grouptreedrag::node(event->mimeData());
    const int kind = grouptreedrag::kind(event->mimeData());
    if (!node)
        return;
    m_lastDroppedNode = node;
    m_lastOpeningKind = kind;
    if (auto *group = qobject_cast<LUGroup *>(node)) {
        openGroupRequest(group, QModelIndex());
        setSelectedVideo(nullptr);
        return;
    }
    if (auto *groupDevice = qobject_cast<LUGroupDevice *>(node)) {
        LUDevice *device = groupDevice->device();
        if (!device)
            return;
        if (griddevice::needsPasswordChange(device)) {
            askNewPassword(device);
            return;
        }
        selectFrameAt(event->position().toPoint());
        openDeviceRequest(groupDevice, QModelIndex());
        setSelectedVideo(nullptr);
        return;
    }
    auto *channel = qobject_cast<LUGroupChannel *>(node);
    LUGroupDevice *groupDevice = channel ? channel->groupDevice() : nullptr;
    // The chain ends in null for a node of another type as well as for a channel without a device,
    // so one test covers both.
    LUDevice *device = groupDevice ? groupDevice->device() : nullptr;
    if (!device)
        return;
    if (griddevice::needsPasswordChange(device)) {
        askNewPassword(device);
        return;
    }
    selectFrameAt(event->position().toPoint());
    openChannel(channel);
    // Sent after openChannel, so that receivers see the window with its new channel.
    emit curVideoStatusChanged(m_selected);
}

// --- context menu ---

void LUVideoScreen::buildMenu()
{
    m_menu = new QMenu(this);
    auto action = [this](const char *icon, const QString &text) {
        return new QAction(QIcon(iconPath(QLatin1String(icon))), text, this);
    };
    m_stopAction = action("playback-exit", languageText(563));
    m_captureAction = action("playback-capture", languageText(564));
    m_recordAction = action("playback-record", languageText(565));
    m_switchRecordAction = action("switch-record", languageText(566));
    m_ptzAction = action("playback-ptz", languageText(567));
    m_lastPageAction =
        action("playback-back", languageText(editionFlag(OtherPrevPageTextFlag) ? 568 : 569));
    m_nextPageAction = action("playback-forward", languageText(570));
    m_soundOnAction = action("playback-sound_on", languageText(571));
    m_soundOffAction = action("playback-sound_off", languageText(572));
    m_fullScreenAction = action("mainview-fullscreen", languageText(583));
    m_proportionAction = action("mainview-fullscreen", QStringLiteral("Original"));
    m_menu->addAction(m_stopAction);
    m_menu->addAction(m_captureAction);
    m_menu->addAction(m_recordAction);
    m_menu->addAction(m_ptzAction);
    m_ptzAction->setVisible(!editionFlag(KeepStreamFlag));
    m_menu->addSeparator();
    m_menu->addAction(m_lastPageAction);
    m_menu->addAction(m_nextPageAction);
    m_menu->addSeparator();
    m_menu->addAction(m_fullScreenAction);
    // Queued, so the preview is stopped from the event loop once the menu has finished handling
    // the click, not in the middle of it.
    connect(m_stopAction, &QAction::triggered, this, &LUVideoScreen::stopCurPreview,
            Qt::QueuedConnection);
    connect(m_captureAction, &QAction::triggered, this, &LUVideoScreen::startCapture);
    connect(m_recordAction, &QAction::triggered, this, &LUVideoScreen::startOrStopRecord);
    connect(m_ptzAction, &QAction::triggered, this, &LUVideoScreen::openPtzPanel);
    connect(m_lastPageAction, &QAction::triggered, this, &LUVideoScreen::lastScreenPage);
    connect(m_nextPageAction, &QAction::triggered, this, &LUVideoScreen::nextScreenPage);
    connect(m_soundOnAction, &QAction::triggered, this, &LUVideoScreen::openAllVideosSound);
    connect(m_soundOffAction, &QAction::triggered, this, &LUVideoScreen::closeAllVideosSound);
    connect(m_fullScreenAction, &QAction::triggered, this, &LUVideoScreen::dofullOrRestoreScreen);
    connect(m_proportionAction, &QAction::triggered, this,
            &LUVideoScreen::doVideoModeSwicthClicked);
}

void LUVideoScreen::mousePressEvent(QMouseEvent *event)
{
    // Every press is passed on to the parent widget, the right button included, though that one
    // opens the menu here as well.
    event->ignore();
    if (event->button() != Qt::RightButton)
        return;
    const LUGroupChannel *channel = m_selected ? m_selected->channel() : nullptr;
    if (channel) {
        m_stopAction->setEnabled(true);
        const PreviewVideo *pane = getPreviewVideo(channel);
        // A channel with no pane in this grid gives no recording state to show, so no menu
        // appears.
        if (!pane)
            return;
        const bool recording = pane->isRecording();
        m_recordAction->setText(languageText(recording ? 581 : 565));
        m_recordAction->setIcon(
            QIcon(iconPath(recording ? QStringLiteral("playback-record_r")
                                     : QStringLiteral("playback-record"))));
        m_switchRecordAction->setEnabled(recording);
        const LUCurUserRight *rights = Service::getCurUserRight();
        // This also guards the three lines below: without a rights object shown is false, and
        // rights is never dereferenced.
        const bool shown = channel->previewState() == LUGroupChannel::Open && rights;
        m_captureAction->setEnabled(shown && rights->canCapture(channel->ID));
        m_recordAction->setEnabled(shown && rights->canRecord(channel->ID));
        m_ptzAction->setEnabled(shown && rights->canControlPtz(channel->ID));
    } else {
        for (QAction *a : {m_stopAction, m_recordAction, m_captureAction, m_switchRecordAction,
                           m_ptzAction})
            a->setEnabled(false);
    }
    // These follow the same setting that setAllSound checks, as the commands would have no effect
    // without it.
    const bool multi = Settings::instance()->multipleSounds.value();
    m_soundOnAction->setEnabled(multi);
    m_soundOffAction->setEnabled(multi);
    m_fullScreenAction->setText(languageText(isFullScreen() ? 582 : 583));
    // popup() returns at once, unlike exec(), so the entries must be up to date before it; the
    // choice arrives later through the signals connected in buildMenu.
    m_menu->popup(event->globalPosition().toPoint());
}
