// The channel list of a virtual device: what the virtual-device dialog
// edits and what its apply step stores.
#include "ludevice.h"

#include "core/logcategories.h"
#include "deviceevents.h"
#include "luvirtualchannel.h"

#include <QSet>

#include <algorithm>

LUVirtualChannel *LUDevice::findVirtualChannel(qint64 virtualChannelId) const
{
    // Compares the stored ID. Entries added but not yet stored all carry -1, so a search for -1
    // gives just the first of them.
    for (LUVirtualChannel *channel : m_virtualChannels) {
        if (channel->ID == virtualChannelId)
            return channel;
    }
    return nullptr;
}

LUVirtualChannel *LUDevice::virtualChannelAt(int index) const
{
    // QList::value bounds the index: a negative one, or one past the end, gives null instead of an
    // assertion. markVirtualChannel relies on that.
    return m_virtualChannels.value(index, nullptr);
}

void LUDevice::closeVirtualChannelViews(qint64 virtualChannelId, int reason)
{
    Q_UNUSED(reason)
    if (m_loginState == Offline)
        return;
    // Goes out only while the device is not Offline, and carries IDs rather than pointers.
    emit DeviceEvents::instance()->virtualChannelClosing(ID, virtualChannelId);
}

void LUDevice::renumberVirtualChannels()
{
    // Makes each entry's RowNo equal its place in the list and ties it to this device, so entries
    // taken from elsewhere fit in.
    for (int i = 0; i < m_virtualChannels.size(); ++i) {
        m_virtualChannels[i]->RowNo = i;
        m_virtualChannels[i]->VirtualDeviceID = ID;
    }
}

void LUDevice::setVirtualChannels(const QList<LUVirtualChannel *> &channels)
{
    // Deletes the entries held so far before taking over the new ones. The passed list must
    // therefore hold none of them, and its entries belong to this device afterwards.
    clearVirtualChannels();
    m_virtualChannels = channels;
    ChannelNum = quint32(m_virtualChannels.size());
}

void LUDevice::appendVirtualChannel(LUVirtualChannel *channel)
{
    if (channel)
        m_virtualChannels.append(channel);
}

void LUDevice::clearVirtualChannels()
{
    // The list owns its entries, so any pointer a caller got from findVirtualChannel or
    // virtualChannelAt dangles after this.
    qDeleteAll(m_virtualChannels);
    m_virtualChannels.clear();
}

void LUDevice::loadVirtualChannels()
{
    if (!IsVirtualDevice)
        return;
    QList<LUVirtualChannel *> loaded;
    // The slot must run inside the emit, as a direct connection does: the list is a local and is
    // read on the next line. If no slot fills it, the device ends up with no channels.
    emit DeviceEvents::instance()->virtualChannelsLoading(this, &loaded);
    setVirtualChannels(loaded);
}

// A channel of 0 or more adds that one; a negative one adds each channel of the real device that
// is missing. Returns how many were added, or one of the named codes. With ChannelNum 4 and
// channel 1 present, -1 appends 0, 2 and 3 and returns 3.
int LUDevice::addVirtualChannels(LUDevice *real, int channel, QList<LUVirtualChannel *> *added)
{
    if (!real)
        return NoRealDevice;
    if (m_virtualChannels.size() >= maxVirtualChannels)
        return VirtualListFull;
    // Recorders may have more than 64 channels: a set, not a 64-bit mask.
    const qint64 count = real->ChannelNum;
    QSet<int> present;
    for (const LUVirtualChannel *entry : std::as_const(m_virtualChannels)) {
        // Numbers outside the real device's current range stay out of the set. Otherwise, with 4
        // channels, entries 0, 1, 2 and 6 would pass for a complete set although 3 is missing.
        if (entry->RealDeviceID == real->ID && entry->ChannelNo >= 0 && entry->ChannelNo < count)
            present.insert(entry->ChannelNo);
    }
    auto append = [&](int number) {
        // ID and RowNo keep their -1. That ID is how saveVirtualChannels later recognizes an entry
        // that still has to be stored.
        auto *entry = new LUVirtualChannel;
        entry->ChannelNo = number;
        entry->VirtualDeviceID = ID;
        entry->RealDeviceID = real->ID;
        entry->realDevice = real;
        m_virtualChannels.append(entry);
        ++ChannelNum;
        if (added)
            added->append(entry);
    };
    if (channel >= 0) {
        if (channel >= count)
            return NoRealDevice;
        // The asked channel's own answer tells more than "all present".
        if (present.contains(channel))
            return ChannelPresent;
        append(channel);
        return 1;
    }
    // Also the answer for a real device with no channels, where both sides are 0.
    if (present.size() == count)
        return AllChannelsPresent;
    int appended = 0;
    // Stops at the limit, so a large device may be added in part; the returned count tells how
    // much fitted.
    for (qint64 n = 0; n < count && m_virtualChannels.size() < maxVirtualChannels; ++n) {
        if (!present.contains(int(n))) {
            append(int(n));
            ++appended;
        }
    }
    return appended;
}

void LUDevice::removeVirtualChannel(int index)
{
    if (index < 0 || index >= m_virtualChannels.size())
        return;
    // Drops the entry from memory alone; no signal asks for its stored row to go, as
    // removeMarkedVirtualChannels does.
    delete m_virtualChannels.takeAt(index);
    --ChannelNum;
}

void LUDevice::markVirtualChannel(int index, bool on)
{
    if (LUVirtualChannel *entry = virtualChannelAt(index))
        entry->removeMark = on;
}

void LUDevice::removeMarkedVirtualChannels()
{
    // The index moves on only past entries that stay. Removing entry 1 shifts entry 2 into its
    // place, so the next round must look at 1 again.
    for (int i = 0; i < m_virtualChannels.size();) {
        LUVirtualChannel *entry = m_virtualChannels.at(i);
        if (!entry->removeMark) {
            ++i;
            continue;
        }
        // Starts as false, so an entry also stays when no slot answers. The slot has to answer
        // before the emit returns.
        bool removed = false;
        emit DeviceEvents::instance()->virtualChannelRemoving(this, entry, &removed);
        if (!removed) {
            // Dropping the entry would hide a row that the next start
            // shows again.
            qCDebug(lcDevice) << "virtual channel" << entry->ID << "kept: its row stays";
            // Without this the entry would be tried again at the next pass, though nobody marked
            // it anew.
            entry->removeMark = false;
            ++i;
            continue;
        }
        m_virtualChannels.removeAt(i);
        entry->setParent(nullptr);
        delete entry;
        --ChannelNum;
    }
}

// Takes new entries and the row order over from an edited copy. Entries missing from the copy are
// not removed here. With A, B here and B, new N, A in the copy, B gets row 0, N row 1 and A row 2,
// and the final sort yields B, N, A.
void LUDevice::saveVirtualChannels(LUDevice *edited)
{
    if (!edited || edited == this)
        return;
    const QList<LUVirtualChannel *> wanted = edited->m_virtualChannels;
    for (int i = 0; i < wanted.size(); ++i) {
        LUVirtualChannel *entry = wanted.at(i);
        bool stored = false;
        if (entry->ID == -1) {
            entry->RowNo = i;
            entry->VirtualDeviceID = ID;
            emit DeviceEvents::instance()->virtualChannelStoring(entry, &stored);
            if (!stored) {
                // Left with the copy, it goes when the copy goes.
                qCDebug(lcDevice) << "virtual channel" << entry->ChannelNo << "not stored";
                continue;
            }
            // Until the removal below, both lists hold this entry; the flag tells which ones the
            // copy has to give up.
            entry->handedOver = true;
            // The position is capped, since this list can be shorter than the copy's index: index
            // 5 in a list of 3 inserts at the end.
            m_virtualChannels.insert(std::min<qsizetype>(i, m_virtualChannels.size()), entry);
            ++ChannelNum;
            continue;
        }
        LUVirtualChannel *mine = findVirtualChannel(entry->ID);
        if (!mine || mine->RowNo == i)
            continue;
        // Kept so that a failed store puts the old number back and memory still matches the stored
        // row.
        const int before = mine->RowNo;
        mine->RowNo = i;
        emit DeviceEvents::instance()->virtualChannelStoring(mine, &stored);
        if (!stored)
            mine->RowNo = before;
    }
    // The copy must not delete what this device owns now.
    edited->m_virtualChannels.removeIf([](LUVirtualChannel *entry) {
        if (!entry->handedOver)
            return false;
        // Cleared here so that a later save starts with no entry flagged.
        entry->handedOver = false;
        return true;
    });
    edited->ChannelNum = quint32(edited->m_virtualChannels.size());
    // Views and the next load see the channels in stored order.
    std::stable_sort(m_virtualChannels.begin(), m_virtualChannels.end(),
                     [](const LUVirtualChannel *a, const LUVirtualChannel *b) {
                         return a->RowNo < b->RowNo;
                     });
}
