#include "channelrecords.h"

#include "device/devicefacade.h"

#include <QtEndian>

#include <cstring>

ChannelRecords::ChannelRecords(int paramId, int elementSize, int headSize)
    : m_paramId(paramId), m_elementSize(elementSize), m_headSize(headSize)
{
}

void ChannelRecords::takeHead(const void *head, void *self)
{
    auto *set = static_cast<ChannelRecords *>(self);
    if (head && set)
        set->m_head = QByteArray(static_cast<const char *>(head), set->m_headSize);
}

void ChannelRecords::takeElement(const void *element, void *self)
{
    auto *set = static_cast<ChannelRecords *>(self);
    if (element && set)
        set->m_elements.append(static_cast<const char *>(element), set->m_elementSize);
}

int ChannelRecords::query(QLUFactory *session, bool defaults)
{
    m_loaded = false;
    m_elements.clear();
    m_head = QByteArray(m_headSize, '\0');
    if (m_headSize >= 4)
        qToLittleEndian(qint32(m_headSize), m_head.data());
    if (!session)
        return 1;
    ChannelMaskHeader mask;
    mask.size = sizeof mask;
    std::memset(mask.mask, 0xff, sizeof mask.mask);
    ParamQueryRequest request;
    std::memset(&request, 0, sizeof request);
    request.param_id = m_paramId;
    request.condition = &mask;
    request.head_size = m_headSize;
    request.head_callback = m_headSize ? &ChannelRecords::takeHead : nullptr;
    request.element_size = m_elementSize;
    request.element_callback = &ChannelRecords::takeElement;
    request.user = this;
    const int result = defaults ? DevQueryDefaultParam(session, &request)
                                : DevQueryParam(session, &request);
    if (result != 0) {
        m_elements.clear();
        return 1;
    }
    m_loaded = true;
    return 0;
}

int ChannelRecords::write(QLUFactory *session) const
{
    if (!session || !m_loaded || (count() == 0 && m_headSize == 0))
        return 1;
    ParamSetRequest request;
    std::memset(&request, 0, sizeof request);
    request.paramId = m_paramId;
    request.head = m_headSize ? m_head.constData() : nullptr;
    request.elements = count() ? m_elements.constData() : nullptr;
    request.elementCount = count();
    return DevSetParam(session, &request) == 0 ? 0 : 1;
}

quint8 *ChannelRecords::record(int channel)
{
    return has(channel) ? reinterpret_cast<quint8 *>(m_elements.data()) + channel * m_elementSize
                        : nullptr;
}

const quint8 *ChannelRecords::record(int channel) const
{
    return has(channel)
               ? reinterpret_cast<const quint8 *>(m_elements.constData()) + channel * m_elementSize
               : nullptr;
}
