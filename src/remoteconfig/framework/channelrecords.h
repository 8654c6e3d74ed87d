#pragma once

// The records of a per-channel parameter as the device delivered them: an
// optional head and one record per channel, channel 0 first. The set holds
// exactly the records received (fewer than the channels when the device
// has fewer, never padding) and writes back the same number. A reply whose
// elements are not whole records fails in the library: nothing is kept.

#include <QByteArray>

class QLUFactory;

class ChannelRecords
{
public:
    ChannelRecords(int paramId, int elementSize, int headSize = 0);

    // Reads the current (or the factory) values; 0 on success, 1 on
    // failure. After a failure the set is empty and not loaded.
    int query(QLUFactory *session, bool defaults = false);
    // Writes the head (when the parameter has one) and every record held;
    // 1 without a successful query.
    int write(QLUFactory *session) const;

    bool loaded() const { return m_loaded; }
    int count() const { return m_elementSize ? int(m_elements.size() / m_elementSize) : 0; }
    bool has(int channel) const { return channel >= 0 && channel < count(); }
    int elementSize() const { return m_elementSize; }
    // Record of a channel; null when the device sent none for it.
    quint8 *record(int channel);
    const quint8 *record(int channel) const;
    QByteArray &head() { return m_head; }
    const QByteArray &head() const { return m_head; }

private:
    int m_paramId;
    int m_elementSize;
    int m_headSize;
    bool m_loaded = false;
    QByteArray m_head;
    QByteArray m_elements;
};
