/*
 * Keeps the IP and analog channel records of an emulated recorder and the link between them. Two
 * functions build the default parameter lists, one record per channel in channel order. The
 * SimDevice methods work on those lists in m_params and on raw client writes, which are records
 * laid end to end. Two of them detect a channel that would be both a switched-on analog input and
 * bound to a camera; the others derive each channel's online state and copy it into the stored
 * records.
 */
#include "ipchannels.h"

#include "dodiv/dodivparams.h"
#include "records.h"
#include "simdevice.h"

#include <QHostAddress>

#include <cstring>

namespace {

bool hasIpChannels(const DeviceProfile &p)
{
    return p.type == 3 || p.channels > p.analogChannels;
}

// Where analog and IP channels mix, the analog ones come first: with 8 analog of 12 channels, the
// IP channels are 8 to 11, counted from 0.
int firstIpChannel(const DeviceProfile &p)
{
    return p.type == 3 ? 0 : p.analogChannels;
}

} // namespace

// Every channel gets a record, so the list index equals the channel number, which the other
// functions here rely on. Analog channels keep an all-zero record except for size and channel,
// which makes them unconfigured.
void ipChannelDefaults(const DeviceFacts &f, ParamValue *v)
{
    const DeviceProfile &p = *f.profile;
    for (int ch = 0; ch < p.channels; ++ch) {
        DODivIpChannelRecord r;
        // Clears padding and unused fields too, since the whole struct is stored as bytes.
        std::memset(&r, 0, sizeof r);
        r.size = sizeof r;
        r.channel = quint32(channelSelector(ch));
        if (hasIpChannels(p) && ch >= firstIpChannel(p)) {
            r.configured = 1;
            r.port = 9000 + ch;
            r.protocol = 1;
            copyText(r.user_name, QStringLiteral("admin"));
            copyText(r.address, QStringLiteral("127.0.0.1"));
            const quint8 netmask[4] = {255, 0, 0, 0};
            std::memcpy(r.netmask, netmask, 4);
            // The name counts from 1, while the port and the last address byte count from 0:
            // channel 10 becomes IPC-11 with port 9010 and an ending of 0a.
            copyText(r.text212, QStringLiteral("IPC-%1").arg(ch + 1, 2, 10, QLatin1Char('0')));
            copyText(r.text176, QStringLiteral("IPC"));
            copyText(r.text104, QStringLiteral("00:1a:2b:00:01:%1").arg(ch, 2, 16, QLatin1Char('0')));
            copyText(r.text248, QStringLiteral("V1.0.0"));
            r.poe_free = 1;
            r.state = f.config->offlineChannels.contains(ch) ? 0 : 2;
        }
        v->elements.append(bytesOf(r));
    }
}

void analogChannelDefaults(const DeviceFacts &f, ParamValue *v)
{
    for (int ch = 0; ch < f.profile->analogChannels; ++ch) {
        DODivAnalogChannelRecord r;
        std::memset(&r, 0, sizeof r);
        copyText(r.name, QStringLiteral("Analog %1").arg(ch + 1));
        r.enable = 1;
        v->elements.append(bytesOf(r));
    }
}

// Copies m_online into the state byte of each configured record: 2 for online, 0 for offline. It
// edits a copy of the list and stores it only if a byte changed. Unconfigured records keep their
// state.
void SimDevice::syncIpChannelStates()
{
    ParamValue list = m_params.value(DODIV_PARAM_IP_CHANNELS);
    const qsizetype state = qsizetype(offsetof(DODivIpChannelRecord, state));
    const qsizetype configured = qsizetype(offsetof(DODivIpChannelRecord, configured));
    bool changed = false;
    for (int ch = 0; ch < list.elements.size() && ch < m_online.size(); ++ch) {
        QByteArray &r = list.elements[ch];
        if (r.size() <= state || !r.at(configured))
            continue;
        const char now = m_online[ch] ? 2 : 0;
        if (r.at(state) != now) {
            r[state] = now;
            changed = true;
        }
    }
    if (changed)
        m_params.setValue(DODIV_PARAM_IP_CHANNELS, list);
}

// Tells whether a written IP channel list binds a camera to an analog channel that is stored as
// switched on. Each record names its channel by selector, so the records may come in any order or
// be only some of the channels. Trailing bytes short of a full record are ignored.
bool SimDevice::bindsSwitchedOnAnalog(const QByteArray &elements) const
{
    const QList<QByteArray> analog = m_params.value(DODIV_PARAM_ANALOG_CHANNELS).elements;
    const qsizetype size = qsizetype(sizeof(DODivIpChannelRecord));
    const qsizetype enable = qsizetype(offsetof(DODivAnalogChannelRecord, enable));
    for (qsizetype at = 0; at + size <= elements.size(); at += size) {
        DODivIpChannelRecord r;
        std::memcpy(&r, elements.constData() + at, sizeof r);
        const int ch = channelFromSelector(qint32(r.channel), m_profile.channels);
        if (!r.configured || ch < 0 || ch >= m_profile.analogChannels || ch >= analog.size())
            continue;
        if (analog.at(ch).size() > enable && analog.at(ch).at(enable) != 0)
            return true;
    }
    return false;
}

// The opposite check, for a written analog list. Here the position gives the channel, as the
// records carry no selector that is read. Only a change from off to on counts, so sending an
// already enabled channel again is no conflict; a channel without a stored record counts as off.
bool SimDevice::switchesOnBoundAnalog(const QByteArray &elements) const
{
    const QList<QByteArray> analog = m_params.value(DODIV_PARAM_ANALOG_CHANNELS).elements;
    const QList<QByteArray> cameras = m_params.value(DODIV_PARAM_IP_CHANNELS).elements;
    const qsizetype size = qsizetype(sizeof(DODivAnalogChannelRecord));
    const qsizetype enable = qsizetype(offsetof(DODivAnalogChannelRecord, enable));
    const qsizetype configured = qsizetype(offsetof(DODivIpChannelRecord, configured));
    for (int ch = 0; qsizetype(ch + 1) * size <= elements.size(); ++ch) {
        const bool on = elements.at(ch * size + enable) != 0;
        const bool wasOn =
            ch < analog.size() && analog.at(ch).size() > enable && analog.at(ch).at(enable) != 0;
        if (on && !wasOn && ch < cameras.size() && cameras.at(ch).size() > configured &&
            cameras.at(ch).at(configured) != 0)
            return true;
    }
    return false;
}

void SimDevice::followIpChannelWrite(const QByteArray &elements)
{
    // Bound channels come online when their camera is one of the fleet's on
    // loopback; freed ones go offline. Nothing else is connected to.
    const qsizetype size = qsizetype(sizeof(DODivIpChannelRecord));
    for (qsizetype at = 0; at + size <= elements.size(); at += size) {
        DODivIpChannelRecord r;
        std::memcpy(&r, elements.constData() + at, sizeof r);
        const int ch = channelFromSelector(qint32(r.channel), m_profile.channels);
        if (ch < 0)
            continue;
        bool online = false;
        if (r.configured) {
            // The address may fill its field without a terminating zero, so strnlen bounds the
            // read.
            const QHostAddress address(QString::fromLatin1(
                r.address, int(strnlen(r.address, sizeof r.address))));
            for (const Neighbour &n : std::as_const(m_neighbours))
                online = online || (address.isLoopback() && r.port == n.port);
        }
        setChannelState(ch, online, false);
    }
    // Reads the configured flags from m_params, not from elements, so a newly bound channel gets
    // its state here only if the write is already stored.
    syncIpChannelStates();
}
