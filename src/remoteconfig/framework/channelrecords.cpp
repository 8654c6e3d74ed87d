/*
 * Keeps a parameter's head and its records as two byte arrays between a read and a write. query()
 * has to succeed before write() sends anything, and record() gives access to one channel's bytes
 * in place.
 */
#include "channelrecords.h"

#include "paramexchange.h"

#include <QtEndian>

ChannelRecords::ChannelRecords(int paramId, int elementSize, int headSize)
    : m_paramId(paramId), m_elementSize(elementSize), m_headSize(headSize)
{
}

int ChannelRecords::query(QLUFactory *session, bool defaults)
{
    m_loaded = false;
    m_elements.clear();
    m_head = QByteArray(m_headSize, '\0');
    // The head goes in with its own size in its first four bytes, little-endian: a 16-byte head
    // starts 10 00 00 00.
    if (m_headSize >= 4)
        qToLittleEndian(qint32(m_headSize), m_head.data());
    if (!session)
        return 1;
    RemoteConfig::ParamRead read;
    read.paramId = m_paramId;
    read.headSize = m_headSize;
    read.elementSize = m_elementSize;
    read.defaults = defaults;
    RemoteConfig::ParamData data{m_head, {}};
    const int result = RemoteConfig::readParam(session, read, &data);
    m_head = data.head;
    // The elements are taken over only past this point, so a failed read leaves count() at 0.
    if (result != 0)
        return 1;
    m_elements = data.elements;
    m_loaded = true;
    return 0;
}

int ChannelRecords::write(QLUFactory *session) const
{
    // An empty set may be written only when the parameter has a head to send.
    if (!session || !m_loaded || (count() == 0 && m_headSize == 0))
        return 1;
    return RemoteConfig::writeParam(session, m_paramId, m_headSize ? m_head : QByteArray(),
                                    m_elements, count()) == 0
               ? 0
               : 1;
}

quint8 *ChannelRecords::record(int channel)
{
    // With 20-byte records, channel 3 starts at byte 60. The pointer leads into m_elements, so it
    // must not be kept across another query().
    return has(channel) ? reinterpret_cast<quint8 *>(m_elements.data()) + channel * m_elementSize
                        : nullptr;
}

const quint8 *ChannelRecords::record(int channel) const
{
    return has(channel)
               ? reinterpret_cast<const quint8 *>(m_elements.constData()) + channel * m_elementSize
               : nullptr;
}
