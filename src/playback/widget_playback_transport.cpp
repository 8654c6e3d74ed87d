// The page's transport: its buttons forwarded to the windows that play on
// their own, the speed label, the sound button, seeks from the ruler, and
// the entry points the main window and the device side call.

#include "playback/widget_playback.h"

#include "playback/playbacksyncgroup.h"
#include "playback/widget_playback_timectrl.h"

#include "core/iconpath.h"
#include "core/logcategories.h"
#include "core/settings.h"
#include "data/lugroupchannel.h"
#include "device/ludevice.h"
#include "widgets/lucalendar.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QToolButton>

using namespace playback;

namespace {
// The edition with the compact page: it checks the live view before a
// playback and keeps no page sound button.
constexpr int CompactFlag = 18;

bool flag(int n)
{
    return Settings::instance()->editionFlag(n);
}
} // namespace

// A paused window counts as playing too, since pausing keeps the play object; only stopping drops
// it.
bool Widget_Playback::anyWindowPlays() const
{
    for (const Widget_Playback_Video *window : m_windows) {
        if (window->playObject())
            return true;
    }
    return false;
}

// The group counts as playing as soon as m_syncInstance is set, whatever its windows hold.
bool Widget_Playback::isPlaying() const
{
    return m_syncInstance || anyWindowPlays();
}

void Widget_Playback::stopPlayback()
{
    stop();
}

// The group is tried first. When it does not start and the box is unchecked, as can happen with a
// leftover m_syncInstance, the windows are started one by one instead.
void Widget_Playback::play()
{
    if (flag(CompactFlag))
        checkLiveView();
    if (m_syncInstance || m_syncBox->isChecked()) {
        if (startGroup())
            return;
        // With the box checked a failed group start ends here, so the windows do not run
        // unsynchronised against the user's choice.
        if (m_syncBox->isChecked())
            return;
    }
    for (Widget_Playback_Video *window : std::as_const(m_windows))
        window->play();
    m_syncMode = false;
    // This has to follow the loop, because openAllChannelsSound passes over windows that have no
    // play object yet.
    if (Settings::instance()->autoOpenSound.value()
        && Settings::instance()->multipleSounds.value())
        openAllChannelsSound();
}

// groupCommand answers true when the group took the command; the windows are addressed one by one
// only when it did not. fast() and slow() work the same way.
void Widget_Playback::pause()
{
    if (groupCommand(&PlaybackSyncGroup::pause))
        return;
    for (Widget_Playback_Video *window : std::as_const(m_windows))
        window->pause();
}

void Widget_Playback::stop()
{
    if (m_syncInstance)
        stopGroup();
    else
        for (Widget_Playback_Video *window : std::as_const(m_windows))
            window->stop();
    control(SoundButton)->setIcon(QIcon(iconPath(QStringLiteral("playback-sound_off"))));
}

void Widget_Playback::fast()
{
    qCDebug(lcPlayback, "playback: faster");
    if (groupCommand(&PlaybackSyncGroup::faster))
        return;
    for (Widget_Playback_Video *window : std::as_const(m_windows))
        window->fast();
}

void Widget_Playback::slow()
{
    if (groupCommand(&PlaybackSyncGroup::slower))
        return;
    for (Widget_Playback_Video *window : std::as_const(m_windows))
        window->slow();
}

// The group gets the seek first, because the ruler sends row -1 for it; the range check then
// rejects -1 for single windows.
void Widget_Playback::changePlayPos(const QTime &time, int row)
{
    if (seekGroup(time) || row < 0 || row >= m_windows.size())
        return;
    Widget_Playback_Video *window = m_windows.at(row);
    if (!window->playObject() || !window->channel() || !window->channel()->realDevice
        || !window->playDate().isValid())
        return;
    // Only the time of day is passed on; the window adds its own play date, which is why that date
    // was checked above.
    window->seekInDay(time.hour(), time.minute(), time.second());
}

// A partially checked box counts as off, as only Qt::Checked switches the mode on.
void Widget_Playback::sysCheckChanged(int state)
{
    m_syncMode = state == Qt::Checked;
    // updateControls also stores its second argument as the window's synchronous state, so
    // switching the mode off clears that state in each window, while switching it on does not make
    // a window synchronous that was not.
    for (Widget_Playback_Video *window : std::as_const(m_windows))
        window->updateControls(window->playMode(), m_syncMode && window->isSyncPlay());
    if (m_syncMode) {
        updatePlayButtons(m_pagePlayMode, true);
    } else {
        for (Control c : {Play, Pause, Stop, Back, Forward, SoundButton})
            control(c)->setEnabled(true);
    }
}

// Without sync every button is enabled and the speed label is left alone. With sync the buttons
// follow the mode: a paused group, for example, gets Play but not Pause. A mode that fits no
// branch leaves the buttons as they are.
void Widget_Playback::updatePlayButtons(int mode, bool sync)
{
    auto set = [this](std::initializer_list<Control> controls, bool on) {
        for (Control c : controls)
            control(c)->setEnabled(on);
    };
    if (!sync) {
        set({Play, Pause, Stop, Back, Forward, SoundButton}, true);
        return;
    }
    if (mode == ModePlay) {
        set({Play}, false);
        set({Pause, Stop, Back, Forward, SoundButton}, true);
    } else if (mode == ModeStopped) {
        set({Play}, true);
        set({Pause, Stop, Back, Forward, SoundButton}, false);
    } else if (mode == ModePause) {
        set({Play, Stop, Back, Forward, SoundButton}, true);
        set({Pause}, false);
    } else if ((mode >= 4 && mode <= 7) || isFastMode(mode)) {
        set({Play, Pause, Stop, Back, Forward, SoundButton}, true);
    }
    // The label is drawn from the members, not from the arguments, so m_pagePlayMode must already
    // hold the new mode when this runs.
    updateSpeedStatus(m_pagePlayMode, m_syncMode);
}

// With sync the mode argument is ignored in favour of the page's own. Otherwise the label belongs
// to the current window and is emptied when that window plays nothing.
void Widget_Playback::updateSpeedStatus(int mode, bool sync)
{
    if (!sync && !(currentWindow && currentWindow->playObject())) {
        m_speed->clear();
        return;
    }
    m_speed->setText(speedText(sync ? m_pagePlayMode : mode));
}

// --- Sound ------------------------------------------------------------------

void Widget_Playback::updateSoundButton()
{
    if (flag(CompactFlag))
        return;
    QToolButton *button = control(SoundButton);
    if (currentWindow && currentWindow->playObject()) {
        button->setEnabled(true);
        button->setIcon(QIcon(iconPath(currentWindow->isSoundOn()
                                           ? QStringLiteral("playback-sound_on")
                                           : QStringLiteral("playback-sound_off"))));
    } else {
        button->setIcon(QIcon(iconPath(QStringLiteral("playback-sound_off"))));
        button->setEnabled(false);
    }
}

void Widget_Playback::sound()
{
    // The press is decided by m_allSoundOn alone; the windows are not asked, so sound switched in
    // a single window does not change what the next press does.
    if (m_allSoundOn) {
        control(SoundButton)->setIcon(QIcon(iconPath(QStringLiteral("playback-sound_off"))));
        for (Widget_Playback_Video *window : std::as_const(m_windows))
            window->closeSound();
        m_allSoundOn = false;
        return;
    }
    control(SoundButton)->setIcon(QIcon(iconPath(QStringLiteral("playback-sound_on"))));
    for (Widget_Playback_Video *window : std::as_const(m_windows)) {
        window->openSound();
        // When several sounds are not allowed, selecting a window mutes the one selected before
        // it. With four playing windows the loop therefore ends with the last one selected and
        // audible.
        window->setSelected(true);
    }
    m_allSoundOn = true;
}

void Widget_Playback::openAllChannelsSound()
{
    if (!Settings::instance()->multipleSounds.value())
        return;
    for (Widget_Playback_Video *window : std::as_const(m_windows)) {
        if (window->playObject() && !window->isSoundOn())
            window->openSound();
    }
}

void Widget_Playback::closeAllChannelsSound()
{
    if (!Settings::instance()->multipleSounds.value())
        return;
    for (Widget_Playback_Video *window : std::as_const(m_windows)) {
        if (window->isSoundOn())
            window->closeSound();
    }
}

// --- Window status ----------------------------------------------------------

void Widget_Playback::playStatusChangeRes(bool playing)
{
    // The synchronous box and the calendar stay locked until the last window has stopped. A
    // stopping window drops its play object before it signals, so anyWindowPlays no longer counts
    // it here.
    if (playing) {
        m_syncBox->setEnabled(false);
        m_calendar->setEnabled(false);
        control(SoundButton)->setEnabled(true);
    } else if (!anyWindowPlays()) {
        m_syncBox->setEnabled(true);
        m_calendar->setEnabled(true);
        control(SoundButton)->setEnabled(false);
    }
    // This runs last because, outside the compact edition, it overrides the enabling above: the
    // button follows the current window, and goes off when that one is idle even if others play.
    updateSoundButton();
}

void Widget_Playback::filePlayEndRes()
{
    if (!anyWindowPlays())
        stop();
}

void Widget_Playback::soundStateChangedRes()
{
    updateSoundButton();
}

void Widget_Playback::checkLiveView()
{
    // The first live-view page of any window, found by its page name.
    const QString name = PageName::of(ViewType::MainView);
    for (QWidget *top : QApplication::topLevelWidgets()) {
        // findChild searches descendants only, so the top-level widget's own name is compared
        // first.
        QWidget *page = top->objectName() == name ? top : top->findChild<QWidget *>(name);
        if (TabPage *live = tabPageOf(page)) {
            if (live->isBusy())
                live->stop();
            return;
        }
    }
}

// --- Entry points of the device side ----------------------------------------

void Widget_Playback::stopDevice(LUGroupChannel *channel)
{
    if (!channel)
        return;
    // One channel going away ends the whole group, without a check whether the channel belongs to
    // it.
    if (m_syncInstance)
        stop();
    for (Widget_Playback_Video *window : std::as_const(m_windows)) {
        if (window->channel() != channel)
            continue;
        // The order matters: stop() needs the window's channel, and clearChannel() does nothing
        // while a play object is held.
        window->stop();
        window->clearChannel();
        window->setHasRecords(false);
    }
}

void Widget_Playback::closeChannel(LUModel_Base *channel)
{
    // A null pointer or another kind of model casts to null, which stopDevice ignores.
    stopDevice(qobject_cast<LUGroupChannel *>(channel));
}

void Widget_Playback::stopMainStream(const LUDevice *device)
{
    // The device is not compared with the windows' channels: playback stops on the whole page.
    Q_UNUSED(device)
    stopPlayback();
}

void Widget_Playback::stopRemotePlayback()
{
    for (Widget_Playback_Video *window : std::as_const(m_windows)) {
        // The slot is called by name and directly, so each download has handled its stop before
        // the playback is stopped below.
        if (window->downloadContent)
            QMetaObject::invokeMethod(window->downloadContent, "stopdownload",
                                      Qt::DirectConnection);
    }
    stopPlayback();
}
