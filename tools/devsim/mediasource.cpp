/*
 * Builds the byte forms of frames and search items, and keeps a device's fault state. Frames
 * become a header followed by the access unit; records become packed little-endian items.
 * MediaFaults stores settings and cut counts by kind and channel, with channel -1 for the whole
 * device, and signals each change so that open streams get polled again.
 */
#include "mediasource.h"

#include "records.h"
#include "rodede/rodedeframe.h"
#include "testmedia/testmedia.h"

#include <QtEndian>

namespace {

QByteArray toByteArray(const std::vector<uint8_t> &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

#pragma pack(push, 1)
struct ItemTime
{
    quint16 year;
    quint8 month, day, hour, minute, second, reserved;
};
// Packed to the wire layout: 4 + 8 + 8 + 4 + 4 = 28 bytes.
struct SearchItem
{
    quint32 size;
    ItemTime start;
    ItemTime end;
    quint32 type;
    quint32 sizeBytes;
};
#pragma pack(pop)
static_assert(sizeof(SearchItem) == 28);

ItemTime itemTime(qint64 us)
{
    ItemTime t{};
    fillClock(&t, DeviceClock::fromUs(us));
    // The year is the only field wider than a byte, so only it needs its byte order set.
    t.year = qToLittleEndian(t.year);
    return t;
}

} // namespace

RODedeFrameHeader netFrameHeader(const MediaFrame &frame)
{
    return testmedia::netFrameHeader(RODEDE_FRAME_VIDEO_H264,
                                     frame.key ? RODEDE_FRAME_FLAG_KEY : 0, frame.sequence,
                                     frame.timeUs, size_t(frame.data.size()), frame.width,
                                     frame.height);
}

QByteArray netFrame(const MediaFrame &frame)
{
    const RODedeFrameHeader head = netFrameHeader(frame);
    QByteArray out(reinterpret_cast<const char *>(&head), sizeof head);
    out += frame.data;
    return out;
}

QByteArray endOfStreamFrame(quint32 sequence, qint64 timeUs)
{
    return toByteArray(
        testmedia::makeNetFrame(RODEDE_FRAME_END, 0, sequence, timeUs, nullptr, 0));
}

QByteArray RecordEntry::searchItem() const
{
    SearchItem item{};
    item.size = qToLittleEndian(quint32(sizeof item));
    item.start = itemTime(startUs);
    item.end = itemTime(endUs);
    item.type = qToLittleEndian(type);
    item.sizeBytes = qToLittleEndian(sizeBytes);
    return bytesOf(item);
}

// A channel's own setting replaces the device-wide one whole; their fields are not merged.
MediaFault MediaFaults::fault(MediaKind kind, int channel) const
{
    auto own = m_faults.constFind(Key{kind, channel});
    if (own != m_faults.constEnd())
        return *own;
    return m_faults.value(Key{kind, -1});
}

void MediaFaults::setFault(MediaKind kind, int channel, const MediaFault &fault)
{
    if (channel < 0) {
        for (auto it = m_faults.begin(); it != m_faults.end();) {
            if (it.key().kind == kind)
                it = m_faults.erase(it);
            else
                ++it;
        }
        channel = -1;
    }
    m_faults.insert(Key{kind, channel}, fault);
    emit changed();
}

// Cut counts stay: they only grow, so a remembered count still shows later cuts.
void MediaFaults::clear()
{
    m_faults.clear();
    emit changed();
}

void MediaFaults::cutNow(MediaKind kind, int channel)
{
    ++m_cuts[Key{kind, channel < 0 ? -1 : channel}];
    emit changed();
}

// After one cut on channel 2 and one on -1, channel 2 counts 2 and channel 3 counts 1.
quint64 MediaFaults::cutCount(MediaKind kind, int channel) const
{
    return m_cuts.value(Key{kind, channel}) + m_cuts.value(Key{kind, -1});
}
