#include "servicerecord.h"

#include "device/devicefacade.h"

#include <QtEndian>

#include <cstring>

int ServiceRecord::query(QLUFactory *session, bool defaults, int elementSize)
{
    if (!session)
        return 1;
    QByteArray head(m_record.size(), '\0');
    qToLittleEndian(qint32(head.size()), head.data());
    QByteArray element(elementSize, '\0');
    if (elementSize >= 4)
        qToLittleEndian(qint32(elementSize), element.data());
    ParamQueryExRequest request;
    std::memset(&request, 0, sizeof request);
    request.param_id = m_paramId;
    request.head = head.data();
    request.head_size = int(head.size());
    if (elementSize > 0) {
        request.elements = element.data();
        request.element_size = elementSize;
        request.element_count = 1;
    }
    const int result =
        defaults ? DevQueryDefaultParamEx(session, &request) : DevQueryParamEx(session, &request);
    if (result != 0)
        return result;
    // Default values fill the form but the record as read stays the base of
    // the bytes the form does not bind.
    m_record = head;
    m_element = element;
    m_loaded = true;
    m_form.load(m_record);
    return 0;
}

QByteArray ServiceRecord::build() const
{
    QByteArray out = m_record;
    m_form.store(&out, m_record);
    return out;
}

int ServiceRecord::write(QLUFactory *session, const QByteArray &head, const QByteArray &element)
{
    if (!session || !m_loaded)
        return 1;
    ParamSetRequest request;
    std::memset(&request, 0, sizeof request);
    request.paramId = m_paramId;
    request.head = head.constData();
    if (!element.isEmpty()) {
        request.elements = element.constData();
        request.elementCount = 1;
    }
    const int result = DevSetParam(session, &request);
    if (result == 0) {
        m_record = head;
        if (!element.isEmpty())
            m_element = element;
        m_form.markStored();
    }
    return result;
}
