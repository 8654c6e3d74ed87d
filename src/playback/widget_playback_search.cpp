// The page's record searches: days with records of the month, the records
// of a day per chosen channel, and a channel dropped on a window.

#include "playback/widget_playback.h"

#include "playback/playbacktoast.h"
#include "playback/widget_playback_timectrl.h"

#include "core/languagetable.h"
#include "core/logcategories.h"
#include "core/settings.h"
#include "data/dataservices.h"
#include "data/lucuruserright.h"
#include "data/ludevicesmodel.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "device/devicecustomevents.h"
#include "device/devicefacade.h"
#include "device/ludevice.h"
#include "mediaui/passwordgate.h"
#include "widgets/dialog_base.h"
#include "widgets/lucalendar.h"
#include "widgets/lucombobox.h"
#include "widgets/widget_dialogbase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QPushButton>

#include <cstring>

using namespace playback;

namespace {

// The request is zeroed first, so fields not set here are 0. The condition is copied into it, so
// the caller's local need not outlive the call. The page goes in twice: as the receiver and,
// turned into an integer, as the user value.
RecordQueryRequest queryRequest(int kind, const DODivRecordCondition &condition, QObject *page,
                                int streamKind)
{
    RecordQueryRequest request;
    std::memset(&request, 0, sizeof request);
    request.kind = kind;
    std::memcpy(request.condition, &condition, sizeof condition);
    request.userValue = reinterpret_cast<qintptr>(page);
    request.receiver = page;
    request.streamKind = quint8(streamKind);
    return request;
}

} // namespace

bool Widget_Playback::isReachable(const LUDevice *device) const
{
    if (!device)
        return false;
    // A device of type 3 that has channel records counts as reachable without a login; any other
    // has to be online.
    return (device->deviceType == 3 && device->hasChannelRecords())
           || device->getLoginState() == LUDevice::Online;
}

// The month search, the day search and a dropped channel come here when the device's
// askNewPassword flag is set, and each returns afterwards without querying that device.
void Widget_Playback::askNewPassword(LUDevice *device)
{
    qCDebug(lcPlayback, "playback: a new password is asked for");
    askNewDevicePassword(device, {1108, 1109, 1110, &playback::toast});
}

// Old marks go first, so an early return leaves the month unmarked. New marks do not come from
// this method: customEvent sets one for each record day reported.
void Widget_Playback::searchRecFilesByMonth()
{
    m_calendar->clearRecordMarks();
    LUGroupsModel *groups = Service::getGroupsModel();
    if (!groups)
        return;
    const QList<LUGroupChannel *> channels = groups->playbackChannels();
    if (channels.isEmpty() || channels.size() > m_windowCount)
        return;
    const QDate first = m_calendar->shownMonth();
    // Gives the month's last day provided shownMonth() is its first: 1 February 2024 becomes 1
    // March, then 29 February.
    const QDate last = first.addMonths(1).addDays(-1);
    for (LUGroupChannel *channel : channels) {
        LUDevice *device = channel->realDevice;
        if (!device)
            return;
        // An unreachable device is passed over: the other channels may
        // still have days to mark.
        if (!isReachable(device)) {
            qCDebug(lcPlayback, "playback: month search skips an unreachable device");
            continue;
        }
        if (device->askNewPassword) {
            askNewPassword(device);
            return;
        }
        DODivRecordCondition condition;
        std::memset(&condition, 0, sizeof condition);
        // The month query names the channel by a bit. Number 5 sets bit 5 of channel; number 40
        // gives 40 / 32 - 1 = 0 and 40 % 32 = 8, so bit 8 of channel_ex[0]. The bound of 10 keeps
        // the index inside the range used here, and numbers from 352 up set no bit.
        const int no = channel->NO;
        if (no < 32)
            condition.channel = 1u << no;
        else if (no / 32 - 1 < 10)
            condition.channel_ex[no / 32 - 1] = 1u << (no % 32);
        condition.begin = deviceDateTime(first, QTime(0, 0));
        condition.end = deviceDateTime(last, QTime(23, 59, 59));
        // Days with records of any type are marked; the day search then
        // asks for the chosen file type only.
        condition.type_mask = -1;
        const RecordQueryRequest request = queryRequest(DODIV_SEARCH_MONTH, condition, this, 0);
        // The result is not looked at, so a failed query for one channel does not keep the others
        // from being asked.
        DevQueryRecord(device->getSession(), &request, 0);
    }
}

// Gives each permitted channel the next window and ruler row, queries its day, then sums up the
// outcome in one toast. The button is disabled meanwhile, so every return after this point has to
// enable it again.
void Widget_Playback::searchRecFilesByDay()
{
    m_searchButton->setEnabled(false);
    LUGroupsModel *groups = Service::getGroupsModel();
    // A window that plays keeps its channel and its records: the choice
    // stays for a later search.
    if (anyWindowPlays() || m_syncInstance) {
        m_searchButton->setEnabled(true);
        return;
    }
    const QList<LUGroupChannel *> channels =
        groups ? groups->takePlaybackChannels() : QList<LUGroupChannel *>();
    if (channels.isEmpty() || channels.size() > m_windowCount) {
        toast(1111);
        m_searchButton->setEnabled(true);
        return;
    }
    // All rows are emptied, not just those about to be filled: a search for two channels must not
    // leave records of an earlier one in the third row.
    for (int i = 0; i < m_windowCount; ++i) {
        m_ruler->clearRecords(i);
        m_windows.at(i)->setHasRecords(false);
    }
    const int n = int(channels.size());
    // The layout follows the number chosen, before refusals: five channels with two refused still
    // get the nine-window layout.
    setVideoLayout(n <= 4 ? LayoutFour : n <= 9 ? LayoutNine : LayoutSixteen);
    const QDate day = m_calendar->selectedDate();
    if (!day.isValid()) {
        m_searchButton->setEnabled(true);
        return;
    }
    // Shared with customEvent, which adds arriving items to this row. It moves on only after a
    // channel has taken a window, so skipped channels leave no gap, and the size check above keeps
    // it below m_windowCount.
    m_searchRow = 0;
    QString denied;
    int deniedCount = 0;
    int answered = 0;
    for (LUGroupChannel *channel : channels) {
        LUGroupDevice *node = channel->groupDevice();
        if (!node)
            continue;
        // The device account's right and the client user's own: a channel
        // he may not play is refused here, not after its hours were shown.
        if (!node->hasDeviceChannelRight(LUDevice::RightPlayback, channel) ||
            !mayPlay(channel)) {
            // Channel numbers count from 0 and are shown from 1: refused channels 0 and 4 give
            // "1,5,", which goes before text 1482.
            denied += QString::number(channel->NO + 1) + QLatin1Char(',');
            ++deniedCount;
            continue;
        }
        LUDevice *device = channel->realDevice;
        if (!device)
            continue;
        if (device->askNewPassword) {
            askNewPassword(device);
            m_searchButton->setEnabled(true);
            return;
        }
        Widget_Playback_Video *window = m_windows.at(m_searchRow);
        window->setChannel(channel);
        window->setPlayDate(day);
        if (searchChannelDay(channel, day))
            ++answered;
        // The items were added during the query, so the count is already final here. A true result
        // above only says that the query went through, not that it found records.
        if (m_ruler->recordCount(m_searchRow) > 0)
            window->setHasRecords(true);
        ++m_searchRow;
    }
    m_searchButton->setEnabled(true);
    bool found = false;
    for (int i = 0; i < m_windowCount && !found; ++i)
        found = m_ruler->recordCount(i) > 0;
    if (found) {
        if (deniedCount > 0)
            toastText(denied + languageText(1482));
    } else if (deniedCount > 0) {
        // Text 1112 is added only when some channels were not refused; with all of them refused
        // there was no search to report on.
        toastText(denied + languageText(1482)
                  + (deniedCount < n ? languageText(1112) : QString()));
    } else if (answered > 0) {
        // Reached when at least one query went through and no row has records. If none did, this
        // stays silent, as searchChannelDay has already shown a toast for each device it could not
        // reach or query.
        toast(1095);
    }
}

bool Widget_Playback::mayPlay(const LUGroupChannel *channel)
{
    const LUCurUserRight *rights = Service::getCurUserRight();
    // Without a rights object playback is refused.
    return rights && rights->canPlayback(channel->ID);
}

int Widget_Playback::chosenRecordTypes() const
{
    const QVariant mask = m_fileType->currentData();
    // -1 has all bits set and so stands for every record type, as in the month search.
    return mask.isValid() ? mask.toInt() : -1;
}

// Queries one channel's day into the row m_searchRow, which the caller must have set, and emptied,
// beforehand. Returns false when nothing could be asked or the query failed; an empty day still
// returns true.
bool Widget_Playback::searchChannelDay(LUGroupChannel *channel, const QDate &day)
{
    LUDevice *device = channel ? channel->realDevice.data() : nullptr;
    if (!device || !day.isValid())
        return false;
    if (!isReachable(device)) {
        toast(1113);
        return false;
    }
    const int mask = chosenRecordTypes();
    // A combo box without a selection has index -1, which is raised to stream kind 0.
    const int streamKind = std::max(0, m_streamType->currentIndex());
    // value() gives null for a row out of range, where at() would assert.
    Widget_Playback_Video *window = m_windows.value(m_searchRow);
    if (!window)
        return false;
    window->setRecordType(mask);
    window->setStreamKind(streamKind);
    m_ruler->setRectType(m_searchRow, mask);
    DODivRecordCondition condition;
    std::memset(&condition, 0, sizeof condition);
    // The day query takes the plain channel number, not the bit used by the month query.
    condition.channel = channel->NO;
    condition.begin = deviceDateTime(day, QTime(0, 0));
    condition.end = deviceDateTime(day, QTime(23, 59, 59));
    condition.type_mask = mask;
    // Has to be set before the query: customEvent clips the items to this day while the call is
    // still running.
    m_searchDay = day;
    const RecordQueryRequest request =
        queryRequest(DODIV_SEARCH_DAY, condition, this, streamKind);
    // The items arrive during the call (customEvent); a failed query is told
    // apart from a day without records.
    if (DevQueryRecord(device->getSession(), &request, 0) != 0) {
        toast(1113);
        return false;
    }
    return true;
}

void Widget_Playback::searchResponse(const QString &text)
{
    Q_UNUSED(text)
}

// Searches the selected day for a channel dropped on a window and plays it at once if there are
// records. Refusals come before the window is touched, so a refused drop leaves its playback and
// records as they were.
void Widget_Playback::searchResponse(LUGroupChannel *channel, QWidget *target)
{
    if (!channel || !target)
        return;
    if (LUDevice *device = channel->realDevice; device && device->askNewPassword) {
        askNewPassword(device);
        return;
    }
    if (m_syncInstance) {
        toast(1094);
        return;
    }
    QWidget *widget = target;
    auto *window = qobject_cast<Widget_Playback_Video *>(widget);
    // The drop may land on a child of the window, so the parents are climbed until a window is met
    // or there are none left.
    while (widget && !window) {
        widget = widget->parentWidget();
        window = qobject_cast<Widget_Playback_Video *>(widget);
    }
    if (LUGroupDevice *node = channel->groupDevice();
        node && !node->hasDeviceChannelRight(LUDevice::RightPlayback, channel)) {
        toast(1482);
        return;
    }
    m_searchRow = window ? int(m_windows.indexOf(window)) : -1;
    // Also covers a drop outside any window, so window is not null from here on.
    if (m_searchRow < 0)
        return;
    if (window->playObject())
        window->stop();
    m_ruler->clearRecords(m_searchRow);
    window->setHasRecords(false);
    const QDate day = m_calendar->selectedDate();
    if (!day.isValid())
        return;
    window->setPlayDate(day);
    window->setChannel(channel);
    if (!searchChannelDay(channel, day))
        return;
    if (m_ruler->recordCount(m_searchRow) == 0) {
        toast(1095);
        return;
    }
    window->setHasRecords(true);
    // With the sync box checked the page's play() takes over; otherwise just this window starts,
    // with its sound if the setting asks for it.
    if (m_syncBox->isChecked()) {
        play();
    } else {
        window->play();
        if (Settings::instance()->autoOpenSound.value())
            window->openSound();
    }
    window->setSelected(true);
}

void Widget_Playback::clearAllRecfiles()
{
    // as_const keeps the loop from detaching the shared list.
    for (Widget_Playback_Video *window : std::as_const(m_windows))
        window->clearChannel();
}

// Receives the answers to the record queries. Items belong to whatever row and day the search has
// set at that moment, so they must be handled before the search moves on to the next channel.
void Widget_Playback::customEvent(QEvent *event)
{
    switch (int(event->type())) {
    case RecordSearchItemEventType: {
        auto *found = static_cast<QDevDataEvent *>(event);
        // The length is checked before the copy, which would otherwise read past the end of a
        // short answer. Copying also avoids relying on the alignment of the event's bytes.
        if (found->length() < int(sizeof(DODivRecordItem))) {
            qCDebug(lcPlayback, "playback: a record item of %d bytes was dropped", found->length());
            return;
        }
        DODivRecordItem item;
        std::memcpy(&item, found->data().constData(), sizeof item);
        const std::optional<DODivRecordItem> shown = clipItemToDay(item, m_searchDay);
        if (!shown) {
            qCDebug(lcPlayback, "playback: a record item outside the searched day was dropped");
            return;
        }
        m_ruler->addRecord(m_searchRow, recordTypeColour(shown->record_type), *shown);
        return;
    }
    case RecordSearchDayEventType: {
        auto *day = static_cast<QDevDataEvent *>(event);
        if (day->length() < int(sizeof(DODivRecordDay))) {
            qCDebug(lcPlayback, "playback: a record day of %d bytes was dropped", day->length());
            return;
        }
        DODivRecordDay found;
        std::memcpy(&found, day->data().constData(), sizeof found);
        const QDate date(found.year, found.month, found.day);
        // Impossible dates such as 30 February are left out.
        if (date.isValid())
            m_calendar->setRecordMark(date);
        return;
    }
    case PlayStatusEventType:
        // Code 11 matters only while the group has an instance; all other status events end here
        // without effect.
        if (static_cast<QConnectEvent *>(event)->code() == 11 && m_syncInstance)
            stop();
        return;
    default:
        QFrame::customEvent(event);
    }
}
