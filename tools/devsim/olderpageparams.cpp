/*
 * Supplies factory records for three per-channel parameters and decides whether written values may
 * be kept. The parameter table asks for plain function pointers by id, and null means that this
 * group has nothing for the id. The builders append one record for each channel in channel order;
 * the checks copy those bytes back into records before reading them.
 */
#include "olderpageparams.h"

#include "dodiv/dodiv.h"
#include "dodiv/dodivstreams.h"
#include "records.h"

#include <QSet>

#include <cstddef>
#include <cstring>

namespace OlderPageParams {

namespace {

void liveDefaults(const DeviceFacts &f, ParamValue *v)
{
    DODivLiveDisplayHead head;
    std::memset(&head, 0, sizeof head);
    head.size = sizeof head;
    head.time_on = 1;
    v->head = bytesOf(head);
    for (int ch = 0; ch < f.profile->channels; ++ch) {
        DODivLiveDisplayRecord r;
        std::memset(&r, 0, sizeof r);
        r.channel_value = channelSelector(ch);
        // Positions repeat in groups of four: channel 5 gets 5 % 4 = 1.
        r.position = quint8(ch % 4);
        const QString name = QStringLiteral("Cam %1").arg(ch + 1);
        copyText(r.name, name);
        copyText(r.long_name, name);
        v->elements.append(bytesOf(r));
    }
}

void serialPtzDefaults(const DeviceFacts &f, ParamValue *v)
{
    for (int ch = 0; ch < f.profile->channels; ++ch) {
        DODivSerialPtzRecord r;
        std::memset(&r, 0, sizeof r);
        r.channel_value = channelSelector(ch);
        r.baud_rate = 3;
        r.ptz_switch = 1;
        // Addresses run from 1 and differ by channel, because serialPtzAccepts refuses a shared
        // address among switched-on lines.
        r.address = quint32(ch + 1);
        v->elements.append(bytesOf(r));
    }
}

void mobileStreamDefaults(const DeviceFacts &f, ParamValue *v)
{
    for (int ch = 0; ch < f.profile->channels; ++ch) {
        DODivMobileStreamRecord r;
        std::memset(&r, 0, sizeof r);
        r.channel_value = channelSelector(ch);
        r.bitrate = 2;
        // 4 lies below both limits of mobileStreamAcceptsOn, so the factory value passes with any
        // number of channels.
        r.frame_rate = 4;
        r.mobile_switch = 1;
        v->elements.append(bytesOf(r));
    }
}

bool serialPtzAccepts(const ParamValue &v)
{
    QSet<quint32> used;
    for (const QByteArray &e : v.elements) {
        DODivSerialPtzRecord r;
        std::memcpy(&r, e.constData(), sizeof r);
        // Lines that are off are not entered in the set, so they may share an address.
        if (r.ptz_switch != 1)
            continue;
        if (used.contains(r.address))
            return false;
        used.insert(r.address);
    }
    return true;
}

// A 25-frame device sends at most one mobile stream above 6 frames, a
// 30-frame one at most one above 7; none above the standard's rate.
bool mobileStreamAcceptsOn(const QByteArray &info, const ParamValue &v)
{
    // The block is indexed without a length test; ParamStore::set compares its size before it
    // calls this.
    const bool ntsc = quint8(info.at(offsetof(DODivDeviceInfo, video_standard))) != 0;
    const int full = ntsc ? 30 : 25;
    const int limit = ntsc ? 7 : 6;
    // With 25 full frames, rates 6, 6 and 12 pass, while 7 and 12 make two above the limit and
    // fail.
    int above = 0;
    for (const QByteArray &e : v.elements) {
        DODivMobileStreamRecord r;
        std::memcpy(&r, e.constData(), sizeof r);
        if (r.frame_rate > full)
            return false;
        if (r.frame_rate > limit)
            ++above;
    }
    return above <= 1;
}

} // namespace

void (*builderOf(quint32 id))(const DeviceFacts &, ParamValue *)
{
    switch (id) {
    case DODIV_PARAM_OLD_LIVE:
        return liveDefaults;
    case DODIV_PARAM_SERIAL_PTZ:
        return serialPtzDefaults;
    case DODIV_PARAM_OLD_MOBILE_STREAM:
        return mobileStreamDefaults;
    default:
        return nullptr;
    }
}

bool (*checkOf(quint32 id))(const ParamValue &)
{
    return id == DODIV_PARAM_SERIAL_PTZ ? serialPtzAccepts : nullptr;
}

bool (*checkOnOf(quint32 id))(const QByteArray &info, const ParamValue &)
{
    return id == DODIV_PARAM_OLD_MOBILE_STREAM ? mobileStreamAcceptsOn : nullptr;
}

} // namespace OlderPageParams
