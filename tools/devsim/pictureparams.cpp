/*
 * Builds the factory records for privacy zones, image control and regions of interest, and checks
 * written ones against the same limits. The default builders append raw record bytes to a
 * ParamValue, while the accept functions copy such bytes back into records and test their fields.
 * For image control, both the builders and the "used" tests go through Kind, so a device gets its
 * defaults in the same form that it answers. Nothing here keeps state between calls.
 */
#include "pictureparams.h"

#include "dodiv/dodiv.h"
#include "dodiv/dodivparams.h"
#include "records.h"

#include <cstring>

namespace PictureParams {

namespace {

constexpr int Width = 704;
constexpr int Height = 576;
constexpr quint32 CameraFamily = 0x4C550406;

// The sums are widened to 64 bits so that a huge x plus w cannot wrap and pass. The far edge may
// touch the border: x 600 with w 104 gives 704 and passes, w 105 does not. Zero sizes pass.
bool rectInside(qint32 x, qint32 y, qint32 w, qint32 h)
{
    return x >= 0 && y >= 0 && w >= 0 && h >= 0 && qint64(x) + w <= Width &&
           qint64(y) + h <= Height;
}

// Refuses the whole write at the first element that has the wrong size or fails ok; an empty list
// passes. Elements are copied out because a byte array promises no alignment for T.
template <typename T> bool each(const QList<QByteArray> &elements, bool (*ok)(const T &))
{
    for (const QByteArray &e : elements) {
        if (e.size() != int(sizeof(T)))
            return false;
        T r;
        std::memcpy(&r, e.constData(), sizeof r);
        if (!ok(r))
            return false;
    }
    return true;
}

struct Kind
{
    int type = 0;
    int nibble = 0;
    bool family = false;
};

// A block too short to hold the structure yields the default Kind, which selects the head form.
// The type is the low nibble of the second byte of the upper word: for the family word 0x4C550406
// that byte is 0x04, so the type is 4.
Kind kindOf(const QByteArray &info)
{
    Kind k;
    if (info.size() < int(sizeof(DODivDeviceInfo)))
        return k;
    DODivDeviceInfo d;
    std::memcpy(&d, info.constData(), sizeof d);
    k.type = int((d.type_field >> 40) & 0xf);
    k.nibble = d.ip_channel_kind & 0xf;
    k.family = quint32(d.type_field >> 32) == CameraFamily;
    return k;
}

Kind kindOf(const DeviceFacts &f)
{
    // The fleet may change the family word byte by byte: the block decides.
    if (f.config)
        return kindOf(buildDeviceInfo(*f.config, *f.profile));
    // Without a config there is no block to read, so nibble stays 0 and only type 3 makes the
    // device per-channel.
    Kind k;
    k.type = f.profile->type;
    k.family = f.profile->familyWord == CameraFamily;
    return k;
}

bool perChannel(const Kind &k)
{
    return k.type == 3 || k.nibble != 0;
}

DODivImageControlRecord imageRecord(int channel)
{
    DODivImageControlRecord r;
    std::memset(&r, 0, sizeof r);
    r.mode = 0;
    r.delay_time = 5;
    r.choice1805 = 1;
    r.noise3d_mode = 1;
    r.noise3d_level = 32;
    r.wdr_level = 64;
    r.wb_mode = 0;
    r.red_level = 128;
    r.green_level = 128;
    r.blue_level = 128;
    // Runs from 4 to 7 over the channels, channel 5 getting 5, which stays within the 0 to 26 that
    // imageRecordOk takes.
    r.shutter = 4 + channel % 4;
    r.defog_strength = 10;
    return r;
}

bool privacyRecordOk(const DODivPrivacyZoneRecord &r)
{
    // Only the two lowest bits are judged; higher bits pass whatever they hold.
    if ((r.masking & 0x03) > 1)
        return false;
    for (const DODivPrivacyZoneEntry &e : r.zones) {
        if (e.enabled > 1)
            return false;
        // The rectangle of a zone that is off is not checked.
        if (e.enabled && !rectInside(e.left, e.top, e.width, e.height))
            return false;
    }
    return true;
}

bool imageRecordOk(const DODivImageControlRecord &r)
{
    return r.mode < 4 && r.delay_time <= 36 && r.angle_flip <= 1 && r.lens_flip <= 1 &&
           r.choice1804 < 2 && r.choice1805 < 3 && r.noise3d_mode < 3 && r.wdr_mode < 2 &&
           r.choice1809 < 4 && r.wb_mode < 3 && r.choice1811 < 2 && r.shutter >= 0 &&
           r.shutter < 27 && r.defog_mode < 3 && r.iris < 2;
}

bool roiRecordOk(const DODivRoiStreamRecord &r)
{
    for (const DODivRoiRegion &g : r.regions) {
        // Level and rectangle are checked even for a region that is off, unlike privacy zones.
        if (g.enable > 1 || g.option > 1 || g.level < 1 || g.level > 6)
            return false;
        if (!rectInside(g.x, g.y, g.width, g.height))
            return false;
    }
    return true;
}

} // namespace

void privacyDefaults(const DeviceFacts &f, ParamValue *v)
{
    for (int ch = 0; ch < f.profile->channels; ++ch) {
        DODivPrivacyZoneRecord r;
        std::memset(&r, 0, sizeof r);
        r.head[0] = quint8(sizeof r);
        r.head[4] = quint8(ch);
        for (DODivPrivacyZoneEntry &e : r.zones)
            e.size = sizeof e;
        v->elements.append(bytesOf(r));
    }
}

bool privacyAccepts(const ParamValue &v)
{
    return each<DODivPrivacyZoneRecord>(v.elements, &privacyRecordOk);
}

void imageChannelDefaults(const DeviceFacts &f, ParamValue *v)
{
    const Kind k = kindOf(f);
    // Tested before the family, so a family device with a nonzero nibble gets one record per
    // channel, not a single element.
    if (perChannel(k)) {
        for (int ch = 0; ch < f.profile->channels; ++ch)
            v->elements.append(bytesOf(imageRecord(ch)));
    } else if (k.family) {
        v->elements.append(bytesOf(imageRecord(0)));
    }
}

void imageHeadDefaults(const DeviceFacts &f, ParamValue *v)
{
    const Kind k = kindOf(f);
    if (perChannel(k) || k.family)
        return;
    DODivImageControlRecord r = imageRecord(0);
    const quint32 size = sizeof r;
    // The head form carries its own size in its first four bytes; the per-channel records leave
    // them zero.
    std::memcpy(r.head, &size, sizeof size);
    v->head = bytesOf(r);
}

bool imageChannelUsed(const QByteArray &info)
{
    const Kind k = kindOf(info);
    return perChannel(k) || k.family;
}

bool imageHeadUsed(const QByteArray &info)
{
    return !imageChannelUsed(info);
}

bool imageAccepts(const ParamValue &v)
{
    // One check serves both forms: an empty head is skipped, and so is an empty element list.
    if (!v.head.isEmpty()) {
        if (v.head.size() != int(sizeof(DODivImageControlRecord)))
            return false;
        DODivImageControlRecord r;
        std::memcpy(&r, v.head.constData(), sizeof r);
        if (!imageRecordOk(r))
            return false;
    }
    return each<DODivImageControlRecord>(v.elements, &imageRecordOk);
}

void roiDefaults(const DeviceFacts &, ParamValue *v)
{
    for (int stream = 0; stream < DODIV_ROI_STREAMS; ++stream) {
        DODivRoiStreamRecord r;
        std::memset(&r, 0, sizeof r);
        for (int i = 0; i < DODIV_ROI_REGIONS; ++i) {
            DODivRoiRegion &g = r.regions[i];
            // Set for disabled regions too, since roiRecordOk refuses level 0.
            g.level = 3;
            g.value = 0;
            if (i == 0) {
                g.enable = 1;
                g.x = 100;
                g.y = 100;
                g.width = 200;
                g.height = 100;
            }
        }
        v->elements.append(bytesOf(r));
    }
}

bool roiAccepts(const ParamValue &v)
{
    return each<DODivRoiStreamRecord>(v.elements, &roiRecordOk);
}

} // namespace PictureParams
