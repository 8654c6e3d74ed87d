/*
 * Builds the factory stream and display records, one per channel, and checks records that a client
 * writes. streamFor() chooses a channel's resolution table and defaults, build() packs them into
 * the wire structure, and accepts() tests a written choice against the table carried in the same
 * record. A bit rate is both a list index and a value in kbps, so building and checking must use
 * the same list for a stream kind: MainList for main, SmallList for sub and mobile.
 */
#include "streamparams.h"

#include "dodiv/dodivparams.h"
#include "records.h"

#include <cstring>
#include <vector>

namespace {

// The streams' bit-rate lists, by index.
const std::vector<int> MainList = {32,   48,   64,   80,   96,   128,  160,  192,  224,  256,
                                   320,  384,  448,  512,  640,  768,  896,  1024, 1280, 1536,
                                   1792, 2048, 4096, 5120, 6144, 8192, 10240, 12288, 3072, 16384};
// A position here is also a bit number in an entry's mask, so inserting or reordering values
// changes what each mask offers. The same index differs between the lists: 17 is 768 here and 1024
// in MainList.
const std::vector<int> SmallList = {8,   16,  24,  32,  48,  64,   80,   96,   128,  160,  192,  224,
                                    256, 320, 384, 448, 512, 768, 1024, 1536, 2048, 3072, 4096, 5120};

// Both ends are included: bits(0, 12) sets thirteen bits, 0x1fff. The upper end must stay below
// 32, the width of the mask.
quint32 bits(int from, int to)
{
    quint32 mask = 0;
    for (int i = from; i <= to; ++i)
        mask |= 1u << i;
    return mask;
}

struct Entry
{
    int width, height, minFps, maxFps;
    quint32 mask;
};

struct Stream
{
    std::vector<Entry> entries;
    // Counts empty entries too, as it goes unchanged into resolution_index.
    int index;   // the chosen entry
    int fps;
    int bitrate; // index into the list
    quint8 enable;
};

enum Kind { MainKind, SubKind, MobileKind };

// What a channel offers: IP channels (network recorders, cameras, a
// hybrid's IP channels) more than analog ones; cameras one resolution more.
Stream streamFor(Kind kind, bool ip, bool camera)
{
    // Each default must satisfy accepts(), so that a client can write back unchanged what it read:
    // the chosen entry is not empty, the frame rate lies in its range and the bit-rate index is
    // set in its mask. For an IP sub stream, entry 1 is 352 x 288, 15 lies in 1 to 30, and index
    // 13 (320 kbps) lies in bits 3 to 17.
    switch (kind) {
    case MainKind:
        if (!ip)
            return {{{720, 576, 1, 25, bits(9, 21)}, {352, 288, 1, 25, bits(5, 17)}}, 0, 25, 17, 1};
        if (camera)
            return {{{2560, 1440, 1, 20, bits(19, 27) | 1u << 28},
                     {1920, 1080, 1, 30, bits(17, 25) | 1u << 28},
                     {1280, 720, 1, 30, bits(2, 22)}},
                    1, 30, 21, 1};
        // The second entry empty: entry indices and list rows differ.
        return {{{1920, 1080, 1, 30, bits(17, 25) | 1u << 28},
                 {0, 0, 0, 0, 0},
                 {1280, 720, 1, 30, bits(2, 22)},
                 {720, 576, 1, 25, bits(5, 21)}},
                0, 25, 21, 1};
    case SubKind:
        if (!ip)
            return {{{352, 288, 1, 25, bits(3, 17)}}, 0, 25, 14, 1};
        return {{{720, 576, 1, 25, bits(8, 21)}, {352, 288, 1, 30, bits(3, 17)}}, 1, 15, 13, 1};
    case MobileKind:
        break;
    }
    return {{{352, 288, 1, 15, bits(1, 17)}, {176, 144, 1, 15, bits(0, 12)}}, 0, 10, 12, 1};
}

void build(Kind kind, const DeviceFacts &f, ParamValue *v)
{
    // Analog channels come first, so a channel is IP from this number on: with 4 analog channels
    // of 8, channels 0 to 3 are analog and 4 to 7 IP. Types 3 and 4 count as IP throughout.
    const int analog = f.profile->type == 3 || f.profile->type == 4 ? 0 : f.profile->analogChannels;
    const bool camera = f.profile->type == 4;
    for (int ch = 0; ch < f.profile->channels; ++ch) {
        const Stream s = streamFor(kind, ch >= analog, camera);
        DODivStreamRecord r;
        // Table slots that the loop below leaves unfilled keep a width and height of zero, which
        // accepts() refuses as a choice.
        std::memset(&r, 0, sizeof r);
        // Bytes no page interprets, different per channel, so that a page
        // that sends them back wrong shows.
        for (int i = 0; i < 8; ++i)
            r.reserved0[i] = uint8_t(0xa0 + ch + i);
        r.reserved15 = 0x5a;
        r.reserved120 = 0x5b;
        r.reserved122[0] = 0x5c;
        r.reserved122[1] = uint8_t(ch);
        for (size_t k = 0; k < s.entries.size() && k < DODIV_STREAM_RESOLUTIONS; ++k) {
            const Entry &e = s.entries[k];
            DODivStreamResolution &out = r.resolutions[k];
            out.min_fps = uint8_t(e.minFps);
            out.max_fps = uint8_t(e.maxFps);
            out.reserved2[0] = 0x11;
            out.width = uint16_t(e.width);
            out.height = uint16_t(e.height);
            out.bitrate_mask = e.mask;
        }
        const std::vector<int> &list = kind == MainKind ? MainList : SmallList;
        r.resolution_index = uint8_t(s.index);
        r.frame_rate = uint8_t(s.fps);
        r.bitrate_mode = 0;
        r.bitrate_index = uint8_t(s.bitrate);
        // Must be the list value at bitrate_index, since accepts() compares the two in mode 0.
        r.bitrate_kbps = uint16_t(list[size_t(s.bitrate)]);
        r.option_supported = 1;
        r.scale_value = 50;
        r.stream_enable = s.enable;
        v->elements.append(bytesOf(r));
    }
}

bool accepts(const ParamValue &v, const std::vector<int> &list, int thirdMin, int thirdMax)
{
    for (const QByteArray &e : v.elements) {
        DODivStreamRecord r;
        // The size has to match before the copy, which reads a whole record from the element.
        if (e.size() != int(sizeof r))
            return false;
        std::memcpy(&r, e.constData(), sizeof r);
        if (r.resolution_index >= DODIV_STREAM_RESOLUTIONS)
            return false;
        const DODivStreamResolution &c = r.resolutions[r.resolution_index];
        if (c.width == 0 || c.height == 0)
            return false;
        if (r.frame_rate < c.min_fps || r.frame_rate > c.max_fps)
            return false;
        // Finds the lowest and highest offered rate by comparing values, because MainList is not
        // ascending: 3072 stands at index 28, after 12288. Bits 19 to 28 therefore give 1536 to
        // 12288. A low of 0 means that no rate was found yet.
        int low = 0, high = 0;
        for (size_t i = 0; i < list.size() && i < 32; ++i) {
            if (c.bitrate_mask >> i & 1) {
                low = low == 0 ? list[i] : qMin(low, list[i]);
                high = qMax(high, list[i]);
            }
        }
        switch (r.bitrate_mode) {
        case 0:
            // The list size is tested first, which keeps both the shift and the list access within
            // range.
            if (r.bitrate_index >= list.size() || !(c.bitrate_mask >> r.bitrate_index & 1) ||
                r.bitrate_kbps != list[r.bitrate_index])
                return false;
            break;
        case 1:
            if (r.bitrate_kbps < low || r.bitrate_kbps > high)
                return false;
            break;
        case 2:
            if (r.bitrate_kbps < thirdMin || r.bitrate_kbps > thirdMax)
                return false;
            break;
        default:
            return false;
        }
    }
    return true;
}

} // namespace

namespace StreamParams {

void mainDefaults(const DeviceFacts &f, ParamValue *v)
{
    build(MainKind, f, v);
}

void subDefaults(const DeviceFacts &f, ParamValue *v)
{
    build(SubKind, f, v);
}

void mobileDefaults(const DeviceFacts &f, ParamValue *v)
{
    build(MobileKind, f, v);
}

bool mainAccepts(const ParamValue &v)
{
    return accepts(v, MainList, 32, 6144);
}

bool subAccepts(const ParamValue &v)
{
    return accepts(v, SmallList, 8, 3072);
}

void liveDefaults(const DeviceFacts &f, ParamValue *v)
{
    for (int ch = 0; ch < f.profile->channels; ++ch) {
        DODivLiveRecord r;
        std::memset(&r, 0, sizeof r);
        for (int i = 0; i < 8; ++i)
            r.reserved0[i] = uint8_t(0xc0 + ch + i);
        r.name_x = 16;
        r.name_y = 16;
        r.time_x = 440;
        r.time_y = 16;
        const QByteArray name = QStringLiteral("Camera %1").arg(ch + 1).toLatin1();
        // The copy leaves out the terminating zero; the cleared record supplies it as long as the
        // name is shorter than the field. liveAccepts() looks for that zero.
        std::memcpy(r.channel_name, name.constData(), size_t(name.size()));
        r.check1435 = 1;
        r.check1436 = 1;
        r.date_time_format = 0x10;
        // "Enable", as the clock of check1436 is shown.
        r.choice234 = 0;
        r.transparency = 64;
        r.family_transparency = 64;
        for (int i = 0; i < 12; ++i)
            r.reserved64[i] = uint8_t(0x40 + i);
        v->elements.append(bytesOf(r));
    }
}

bool liveAccepts(const ParamValue &v)
{
    for (const QByteArray &e : v.elements) {
        DODivLiveRecord r;
        if (e.size() != int(sizeof r))
            return false;
        std::memcpy(&r, e.constData(), sizeof r);
        // The limits themselves are allowed: a label at x 704 or y 576 passes.
        if (r.name_x > 704 || r.time_x > 704 || r.name_y > 576 || r.time_y > 576)
            return false;
        if (!std::memchr(r.channel_name, 0, sizeof r.channel_name))
            return false;
    }
    return true;
}

bool mobileAccepts(const ParamValue &v)
{
    // The same list as the sub stream, but mode 2 ends at 768 kbps instead of 3072.
    return accepts(v, SmallList, 8, 768);
}

} // namespace StreamParams
