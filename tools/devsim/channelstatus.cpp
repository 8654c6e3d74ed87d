/*
 * Builds the factory values of the zero channel and of the two per-channel reports, checks writes
 * to the zero channel, and keeps the reports in step with the channels. The defaults fill a zeroed
 * record and store its bytes, one element per channel for the reports and a single head for the
 * zero channel. Cameras (type 4) get none of them. Later, syncChannelStatusParams() copies
 * m_online into the state bytes of the stored reports.
 */
#include "channelstatus.h"

#include "dodiv/dodivchannelstatus.h"
#include "dodiv/dodivparams.h"
#include "dodiv/wire.h"
#include "records.h"
#include "simdevice.h"

#include <cstring>

namespace {

constexpr quint16 MainWidth = 704;
constexpr quint16 MainHeight = 576;
constexpr quint16 SubWidth = 352;
constexpr quint16 SubHeight = 288;
constexpr quint8 FrameRate = 25;

DODivChannelInfoRecord channelInfo(const QString &name, bool online)
{
    DODivChannelInfoRecord r;
    std::memset(&r, 0, sizeof r);
    r.valid = 1;
    r.state = online ? 1 : 0;
    r.flags = 0x1;
    r.stream_mask = 0x3;
    copyText(r.name, name);
    r.width[0] = MainWidth;
    r.height[0] = MainHeight;
    r.bit_rate[0] = 2048;
    r.frame_rate[0] = FrameRate;
    r.width[1] = SubWidth;
    r.height[1] = SubHeight;
    r.bit_rate[1] = 512;
    r.frame_rate[1] = FrameRate;
    return r;
}

DODivRecordInfoRecord recordInfo(bool recording)
{
    DODivRecordInfoRecord r;
    std::memset(&r, 0, sizeof r);
    r.valid = 1;
    r.state = recording ? 1 : 0;
    r.compound = 1;
    r.frame_rate = FrameRate;
    r.bit_rate = 2048;
    r.width = MainWidth;
    r.height = MainHeight;
    return r;
}

// The names the channel pages start with: the analog switches' and the
// bound cameras'.
QString defaultName(const DeviceProfile &p, int channel)
{
    // Analog channels come first and both kinds count on from the same number: with 4 analog
    // channels, channel 3 is "Analog 4" and channel 4 is "IPC-05".
    if (channel < p.analogChannels)
        return QStringLiteral("Analog %1").arg(channel + 1);
    return QStringLiteral("IPC-%1").arg(channel + 1, 2, 10, QLatin1Char('0'));
}

} // namespace

void zeroChannelDefaults(const DeviceFacts &f, ParamValue *v)
{
    // Recorders only: a camera has no split screen to send.
    if (f.profile->type == 4)
        return;
    DODivZeroChannelRecord r;
    std::memset(&r, 0, sizeof r);
    r.size = sizeof r;
    r.frame_rate = 2;
    r.bit_rate_index = 5;
    r.split_mode = 1;
    // Cells past the last channel are marked as none: a device of 4 channels gets 0, 1, 2, 3 and
    // then DODIV_ZERO_CHANNEL_NONE. zeroChannelAccepts() would refuse a number at or above the
    // channel count.
    for (int i = 0; i < DODIV_ZERO_CHANNEL_CELLS; ++i)
        r.channel_order[i] = i < f.profile->channels ? quint8(i) : DODIV_ZERO_CHANNEL_NONE;
    v->head = bytesOf(r);
}

bool zeroChannelAccepts(const QByteArray &info, const ParamValue &v)
{
    // The exact size is required before the copy below, which reads a whole record from the head.
    if (v.head.size() != qsizetype(sizeof(DODivZeroChannelRecord)))
        return false;
    DODivZeroChannelRecord r;
    std::memcpy(&r, v.head.constData(), sizeof r);
    if (r.enable > 1 || r.frame_rate < 1 || r.frame_rate > 6 || r.split_mode > 5 ||
        r.switch_time > 6 || r.mode > 4 || r.bit_rate_index > 22)
        return false;
    // The count comes from the device's information block, cast to unsigned so that counts above
    // 127 do not turn negative. A block too short to hold it counts as 0 channels, and then only
    // empty cells pass.
    const int channels = info.size() > qsizetype(offsetof(DODivDeviceInfo, channel_count))
                             ? quint8(info[offsetof(DODivDeviceInfo, channel_count)])
                             : 0;
    for (quint8 c : r.channel_order) {
        if (c != DODIV_ZERO_CHANNEL_NONE && c >= channels)
            return false;
    }
    return true;
}

bool zeroChannelOn(const ParamValue &v)
{
    return v.head.size() > qsizetype(offsetof(DODivZeroChannelRecord, enable)) &&
           v.head[offsetof(DODivZeroChannelRecord, enable)] == 1;
}

void channelInfoDefaults(const DeviceFacts &f, ParamValue *v)
{
    if (f.profile->type == 4)
        return;
    for (int ch = 0; ch < f.profile->channels; ++ch)
        v->elements.append(bytesOf(channelInfo(defaultName(*f.profile, ch),
                                                   !f.config->offlineChannels.contains(ch))));
}

void recordInfoDefaults(const DeviceFacts &f, ParamValue *v)
{
    if (f.profile->type == 4)
        return;
    for (int ch = 0; ch < f.profile->channels; ++ch)
        v->elements.append(bytesOf(recordInfo(!f.config->offlineChannels.contains(ch))));
}

void SimDevice::syncChannelStatusParams()
{
    // Only the state byte follows the channel: whatever else a report holds
    // (planted by a test, or as built) stays.
    for (quint32 id : {quint32(DODIV_PARAM_CHANNEL_INFO), quint32(DODIV_PARAM_RECORD_INFO)}) {
        // This is a copy, so changes reach the stored parameter only through setValue() at the end
        // of the loop.
        ParamValue v = m_params.value(id);
        const qsizetype state = id == DODIV_PARAM_CHANNEL_INFO
                                    ? qsizetype(offsetof(DODivChannelInfoRecord, state))
                                    : qsizetype(offsetof(DODivRecordInfoRecord, state));
        bool changed = false;
        for (int ch = 0; ch < v.elements.size() && ch < m_online.size(); ++ch) {
            QByteArray &r = v.elements[ch];
            // Skipped are records too short to have a state byte and those whose 32-bit word at
            // offset 4 is zero.
            if (r.size() <= state || dodiv::wire::readU32(r.constData() + 4) == 0)
                continue;
            const char now = m_online[ch] ? 1 : 0;
            // Only a real difference marks the value as changed, so a call with unchanged channels
            // stores nothing.
            if (r.at(state) != now) {
                r[state] = now;
                changed = true;
            }
        }
        if (changed)
            m_params.setValue(id, v);
    }
}
