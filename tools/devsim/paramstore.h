#pragma once

// The device's parameters: the shared list of descriptors
// (dodiv/dodivparamlist.h) with a factory-default builder per id, and the
// current and factory values of each. Requests of the wrong size are refused.

#include "deviceprofile.h"
#include "dodiv/wire.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>

struct DeviceFacts
{
    const DeviceConfig *config = nullptr;
    const DeviceProfile *profile = nullptr;
    quint16 port = 0;
    quint16 webPort = 0;
};

struct ParamValue
{
    QByteArray head;
    QList<QByteArray> elements;
};

struct ParamSpec
{
    dodiv::wire::ParamDescriptor descriptor;
    int category = -1;  // category byte of parameter 521 that restores it; -1 none
    int fixedCount = 0; // elements of a Fixed parameter
    int maxCount = 0;   // most elements of a List parameter
    void (*defaults)(const DeviceFacts &, ParamValue *) = nullptr;
    // What the device accepts of a written value (ports, ranges, texts that
    // end within their field); null: anything of the right size.
    bool (*accepts)(const ParamValue &) = nullptr;
    // What the device accepts by its own information block (frame budgets
    // and caps of the stream records); null: no such check.
    bool (*acceptsOn)(const QByteArray &info, const ParamValue &) = nullptr;
    // Whether a device of this information block has the parameter at all
    // (one of a page's several forms); null: every device has it.
    bool (*usedOn)(const QByteArray &info) = nullptr;
};

// The shared list with the emulator's builders.
const QList<ParamSpec> &paramTable();
const ParamSpec *findParam(quint32 id);

class ParamStore
{
public:
    struct Reply
    {
        quint32 status = dodiv::wire::Ok;
        QByteArray head;
        QByteArray elements;
    };

    // Builds the factory values and makes them current.
    void reset(const DeviceFacts &facts);
    Reply query(quint32 id, quint32 form, const QByteArray &condition, quint32 headSize,
                quint32 elementSize, quint32 elementCount) const;
    quint32 set(quint32 id, const QByteArray &condition, const QByteArray &head,
                quint32 elementSize, quint32 elementCount, const QByteArray &elements);
    // Restores the factory values of every parameter of a category.
    void restoreCategory(int category);

    ParamValue value(quint32 id) const { return m_current.value(id); }
    void setValue(quint32 id, const ParamValue &value) { m_current.insert(id, value); }
    std::vector<dodiv::wire::ParamDescriptor> descriptors() const;
    // Writes of a refused id fail as a device that does not accept them.
    bool refusesWrites(quint32 id) const { return m_refusedWrites.contains(id); }
    void refuseWrites(quint32 id, bool refused)
    {
        if (refused)
            m_refusedWrites.insert(id);
        else
            m_refusedWrites.remove(id);
    }

private:
    int countFor(const ParamSpec &spec, const ParamValue &value) const;
    QList<int> selectedChannels(const ParamSpec &spec, const QByteArray &condition,
                                int count) const;

    int m_channels = 0;
    int m_analogChannels = 0;
    QByteArray m_info; // the device's information block
    QHash<quint32, ParamValue> m_current;
    QHash<quint32, ParamValue> m_factory;
    QSet<quint32> m_refusedWrites;
};

// Channel selector of per-channel records: 1 << channel below 32,
// channel - 65536 above.
qint32 channelSelector(int channel);
int channelFromSelector(qint32 selector, int channels);
