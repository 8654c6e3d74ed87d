// The page's synchronous group: PlaybackSyncGroup over the page's windows
// and ruler. The page's members that other parts read (the instance, the
// device, the mode, the lead window) follow the group.

#include "playback/widget_playback.h"

#include "playback/playbacksyncgroup.h"
#include "playback/widget_playback_timectrl.h"
#include "playback/widget_playback_video.h"

#include "core/settings.h"
#include "localrecord/filesearch.h"
#include "widgets/lucalendar.h"

namespace {

class PageWindows : public SyncWindows
{
public:
    // The list is held by reference, so windows the page adds or drops later are seen here, and
    // the page's list must outlive this object. The ruler pointer is copied, so the ruler has to
    // exist before the first syncGroup().
    PageWindows(const QList<Widget_Playback_Video *> &windows, Widget_Playback_TimeCtrl *ruler)
        : m_windows(windows), m_ruler(ruler)
    {}

    int windowCount() const override { return int(m_windows.size()); }
    LUGroupChannel *channel(int w) const override { return m_windows.at(w)->channel(); }
    int recordCount(int w) const override { return m_ruler->recordCount(w); }
    bool isPlaying(int w) const override { return m_windows.at(w)->playObject(); }
    void joinGroup(int w, PlayHandle *group) override
    {
        m_windows.at(w)->play(group->playerInstance);
    }
    void stopWindow(int w) override { m_windows.at(w)->stop(); }
    void seekWindow(int w, qint64 timeUs) override
    {
        // Only the time of day is used, cut to whole seconds: a position at 13:45:20.7 seeks to
        // 13, 45, 20.
        const QTime t = dateTimeFromMicroseconds(quint64(timeUs)).time();
        m_windows.at(w)->seekInDay(t.hour(), t.minute(), t.second());
    }
    void showPlayedTime(int w) override { m_windows.at(w)->SetTitelTime(); }
    void setSharedPointer(bool running, const QTime &time) override
    {
        m_ruler->setPlaying(0, running, true);
        // The row is not used for the shared pointer but is still range-checked, and row 0 passes
        // because the ruler has at least one row. An invalid time yields -1 for its parts, which
        // makes the pointer invalid and so hides it.
        m_ruler->setPointerTime(0, time.hour(), time.minute(), time.second(), true);
    }

private:
    const QList<Widget_Playback_Video *> &m_windows;
    Widget_Playback_TimeCtrl *m_ruler;
};

} // namespace

// Group, window adapter and connection are made together on first use, so modeChanged has one
// handler however often this is called.
PlaybackSyncGroup *Widget_Playback::syncGroup()
{
    if (!m_group) {
        m_groupWindows = std::make_unique<PageWindows>(m_windows, m_ruler);
        m_group = new PlaybackSyncGroup(m_groupWindows.get(), this);
        connect(m_group, &PlaybackSyncGroup::modeChanged, this, [this](int mode) {
            // The copies are refreshed before updatePlayButtons, so whatever it reads of them
            // belongs to the new mode.
            m_syncInstance = m_group->instance();
            m_syncSession = m_group->session();
            m_syncDevice = m_group->device();
            m_leadWindow = m_group->leadWindow();
            m_controlKind = m_group->controlKind();
            m_syncDate = m_group->day();
            m_pagePlayMode = mode;
            updatePlayButtons(mode, m_syncMode);
        });
    }
    return m_group;
}

bool Widget_Playback::startGroup()
{
    PlaybackSyncGroup *group = syncGroup();
    // An open group is told to play again; the calendar's date is read only for a fresh start.
    if (group->isOpen()) {
        group->play();
        return true;
    }
    if (group->start(m_calendar->selectedDate()) != PlaybackSyncGroup::StartResult::Started)
        return false;
    m_syncMode = true;
    if (Settings::instance()->autoOpenSound.value() &&
        Settings::instance()->multipleSounds.value())
        openAllChannelsSound();
    return true;
}

void Widget_Playback::stopGroup()
{
    if (m_group)
        m_group->stop();
}

// False means no group is open and nothing was called. The outcome of the command itself is not
// reported.
bool Widget_Playback::groupCommand(void (PlaybackSyncGroup::*command)())
{
    if (!m_group || !m_group->isOpen())
        return false;
    (m_group->*command)();
    return true;
}

bool Widget_Playback::seekGroup(const QTime &time)
{
    if (!m_group || !m_group->isOpen())
        return false;
    m_group->seek(time);
    return true;
}
