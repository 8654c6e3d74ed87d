/*
 * Turns a channel number and a field offset into a position in the flat record block, and reads
 * there only when the bytes were received.
 */
#include "channelstates.h"

#include "deviceblocks.h"

bool ChannelStates::hasRecord(int channel) const
{
    return m_records && channel >= 0 &&
           qsizetype(channel + 1) * LUDevice::ChannelRecordSize <= m_records->size();
}

quint8 ChannelStates::byteAt(int channel, int offset) const
{
    const qsizetype at = qsizetype(channel) * LUDevice::ChannelRecordSize + offset;
    return m_records && channel >= 0 && at < m_records->size() ? quint8(m_records->at(at)) : 0;
}

quint32 ChannelStates::wordAt(int channel, int offset) const
{
    const qsizetype at = qsizetype(channel) * LUDevice::ChannelRecordSize + offset;
    // All four bytes must lie inside: of 100 bytes, a word at 96 is read, one at 97 gives 0.
    return m_records && channel >= 0 && at + 4 <= m_records->size()
               ? DeviceBlocks::u32(*m_records, int(at))
               : 0;
}
