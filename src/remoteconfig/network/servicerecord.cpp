/*
 * Keeps the bytes of one parameter between a query and a write, with a form laid over them. A
 * query has to succeed first: it fills the record and the form, build lays the edited fields over
 * a copy, and write sends the bytes it is given and adopts them only on success.
 */
#include "servicerecord.h"

#include "remoteconfig/framework/paramexchange.h"

#include <QtEndian>

int ServiceRecord::query(QLUFactory *session, bool defaults, int elementSize)
{
    if (!session)
        return 1;
    QByteArray head(m_record.size(), '\0');
    // The size goes into the first four bytes, so the record must be at least that long.
    qToLittleEndian(qint32(head.size()), head.data());
    QByteArray element(elementSize, '\0');
    if (elementSize >= 4)
        qToLittleEndian(qint32(elementSize), element.data());
    RemoteConfig::ParamRead read;
    read.paramId = m_paramId;
    read.headSize = int(head.size());
    read.elementSize = elementSize;
    read.condition = RemoteConfig::ParamRead::NoCondition;
    read.defaults = defaults;
    RemoteConfig::ParamData data{head, element};
    const int result = RemoteConfig::readParamInto(session, read, &data);
    // On failure the record, the element and the form keep what they held.
    if (result != 0)
        return result;
    // Default values fill the form but the record as read stays the base of
    // the bytes the form does not bind.
    m_record = data.head;
    m_element = data.elements;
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
    const int result =
        RemoteConfig::writeParam(session, m_paramId, head, element, element.isEmpty() ? 0 : 1);
    // After a failed write the next build still starts from the previous record; a write of the
    // head alone leaves the stored element as it is.
    if (result == 0) {
        m_record = head;
        if (!element.isEmpty())
            m_element = element;
        m_form.markStored();
    }
    return result;
}
