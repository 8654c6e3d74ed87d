/*
 * Supplies the alarm parameters of a simulated device: default records for motion, alarm inputs,
 * events and the alarm kit, and checks on records written to it. builderOf() and checkOnOf() turn
 * a parameter ID into the matching function, or nullptr for an ID not handled here. Builders
 * append one raw record per element, sized by the device's profile. Checks copy elements back into
 * records and, except for the alarm kit, compare them with the device's info bytes, from which
 * gridOf() also derives the motion grid.
 */
#include "alarmparams.h"

#include "dodiv/dodivalarms.h"
#include "dodiv/dodivparams.h"
#include "records.h"

#include <cstring>

namespace {

constexpr int OutputsAt = 169;   // the device's alarm outputs
constexpr int GridFormAt = 221;  // the motion zone's grid form
constexpr int CameraFamily = 0x4C550406;

// Takes bits 40 to 43 of the first eight bytes, which on a little-endian host is the low half of
// byte 5: 0x14 there gives 4. Kind 6 is treated as 0, and so is info that is too short.
int typeOf(const QByteArray &info)
{
    if (info.size() < 8)
        return 0;
    quint64 field = 0;
    std::memcpy(&field, info.constData(), sizeof field);
    const int kind = int((field >> 40) & 0xF);
    return kind == 6 ? 0 : kind;
}

bool cameraFamily(const QByteArray &info)
{
    if (info.size() < 8)
        return false;
    quint32 family = 0;
    std::memcpy(&family, info.constData() + 4, sizeof family);
    return family == quint32(CameraFamily);
}

int outputsOf(const QByteArray &info)
{
    // The cast to quint8 keeps counts above 127 from turning negative where char is signed.
    return info.size() > OutputsAt ? quint8(info.at(OutputsAt)) : 0;
}

void motionDefaults(const DeviceFacts &f, ParamValue *v)
{
    for (int ch = 0; ch < f.profile->channels; ++ch) {
        DODivMotionRecord r;
        // Zeroes padding and unset fields too, as the record leaves here as raw bytes.
        std::memset(&r, 0, sizeof r);
        r.sensitivity = 3;
        r.enable = 1;
        r.record_enable = 1;
        r.record_time = 1;
        // Each channel records itself. The mask is split in two words, as shifting a 32-bit value
        // by 32 or more is undefined: channel 33 sets bit 1 of the high word.
        if (ch < 32)
            r.record_low = 1u << ch;
        else if (ch < 64)
            r.record_high = 1u << (ch - 32);
        v->elements.append(bytesOf(r));
    }
}

void alarmInputDefaults(const DeviceFacts &f, ParamValue *v)
{
    for (int ch = 0; ch < f.profile->channels; ++ch) {
        DODivAlarmInputRecord r;
        std::memset(&r, 0, sizeof r);
        r.size = sizeof r;
        r.type = 0;
        r.output_time = 1;
        r.record_time = 1;
        if (ch < 32)
            r.record_low = 1u << ch;
        v->elements.append(bytesOf(r));
    }
}

void eventDefaults(const DeviceFacts &, ParamValue *v)
{
    for (int i = 0; i < 3; ++i) {
        DODivEventRecord r;
        std::memset(&r, 0, sizeof r);
        // Only the first of the three events starts enabled.
        r.enable = i == 0 ? 1 : 0;
        r.option1475 = 1;
        r.output_time = 1;
        v->elements.append(bytesOf(r));
    }
}

DODivAlarmKitRecord sensor(int number, int kind, const char *name)
{
    DODivAlarmKitRecord r;
    std::memset(&r, 0, sizeof r);
    std::strncpy(r.name, name, sizeof r.name);
    r.enable = 1;
    r.number = number;
    r.kind = uint8_t(kind);
    return r;
}

// A kit of five sensors: a siren on weekday evenings, a door and a PIR
// linked to it, a remote and a shock sensor.
void alarmKitDefaults(const DeviceFacts &f, ParamValue *v)
{
    // A device of type 4 gets an empty element list rather than a kit.
    if (f.profile->type == 4)
        return;
    DODivAlarmKitRecord siren = sensor(5, 4, "Siren");
    for (int day = 1; day <= 5; ++day) {
        // The siren's block holds 48 half-hour slots a day. Slots 36 to 43 run from 18:00 to
        // 22:00, so day 1 starts at index 84 and day 5 ends at 283.
        for (int slot = 36; slot < 44; ++slot)
            siren.block[day * 48 + slot] = 1;
    }
    // For these sensors the start of the block holds a link, not a schedule. The record comes in
    // by value, so the caller's copy is untouched. The link's siren value, 5, has to match the
    // number given to the siren above.
    const auto linked = [](DODivAlarmKitRecord r, quint16 code) {
        DODivSensorLink link;
        std::memset(&link, 0, sizeof link);
        link.code = code;
        link.siren_on = 1;
        link.channels = 0x1;
        link.siren = 5;
        std::memcpy(r.block, &link, sizeof link);
        return r;
    };
    v->elements.append(bytesOf(linked(sensor(1, 0, "Front door"), 1201)));
    v->elements.append(bytesOf(linked(sensor(2, 1, "Hall PIR"), 1202)));
    v->elements.append(bytesOf(sensor(3, 2, "Remote")));
    v->elements.append(bytesOf(sensor(4, 3, "Window shock")));
    v->elements.append(bytesOf(siren));
}

// Tests the range from "from" up to but not including "to"; an empty range counts as zero.
bool zeroFrom(const uint8_t *bytes, int from, int to)
{
    for (int i = qMax(from, 0); i < to; ++i) {
        if (bytes[i])
            return false;
    }
    return true;
}

// Output bytes beyond the device's outputs stay zero; a device with at
// most one output also has the choice of its output list in the first.
bool outputsFit(const uint8_t *outputs, int outputs16, const QByteArray &info)
{
    // With four outputs bytes 0 to 3 may be set and 4 to 15 must be zero; with none or one, only
    // byte 0 is free.
    return zeroFrom(outputs, qMax(outputsOf(info), 1), outputs16);
}

bool motionAccepts(const QByteArray &info, const ParamValue &v)
{
    for (const QByteArray &e : v.elements) {
        DODivMotionRecord r;
        // The exact size is required before the memcpy, which would otherwise read past a short
        // element.
        if (e.size() != int(sizeof r))
            return false;
        std::memcpy(&r, e.constData(), sizeof r);
        if (!outputsFit(r.outputs, 16, info))
            return false;
        const AlarmParams::Grid grid = AlarmParams::gridOf(info, r.grid_rows, r.grid_columns);
        // A grid of 200 by 200 or 201 by 201 is a marker, not a size: the zone then holds up to
        // four rectangles instead of a cell mask. Each one present must lie within 704 by 576, so
        // x 600 with width 104 just fits.
        if (grid.rows == grid.columns && (grid.rows == 200 || grid.rows == 201)) {
            DODivMotionAreas areas;
            std::memcpy(&areas, r.zone, sizeof areas);
            for (int i = 0; i < 4; ++i) {
                if (areas.present[i] != 1)
                    continue;
                const int x = areas.rect[i][0], y = areas.rect[i][1];
                const int w = areas.rect[i][2], h = areas.rect[i][3];
                if (x < 0 || y < 0 || w < 0 || h < 0 || x + w > 704 || y + h > 576)
                    return false;
            }
            // The cell check below would refuse such a record, since 200 by 200 is far more cells
            // than the mask has bits.
            continue;
        }
        const int cells = grid.rows * grid.columns;
        const uint8_t *mask = grid.shortMask ? r.grid_mask : r.zone;
        const int bytes = grid.shortMask ? 32 : 200;
        // Matters for sizes taken from the record itself; the fixed grids fit, such as 44 by 36,
        // which is 1584 cells in 1600 bits.
        if (cells > bytes * 8)
            return false;
        // Bits past the last cell must be zero: a 15 by 12 grid uses bits 0 to 179 of 256. Cells
        // count from the lowest bit, so cell 10 is bit 2 of byte 1.
        for (int cell = cells; cell < bytes * 8; ++cell) {
            if ((mask[cell / 8] >> (cell % 8)) & 1)
                return false;
        }
    }
    return true;
}

bool alarmInputAccepts(const QByteArray &info, const ParamValue &v)
{
    for (const QByteArray &e : v.elements) {
        DODivAlarmInputRecord r;
        if (e.size() != int(sizeof r))
            return false;
        std::memcpy(&r, e.constData(), sizeof r);
        if (!outputsFit(r.outputs, 16, info))
            return false;
    }
    return true;
}

bool eventAccepts(const QByteArray &info, const ParamValue &v)
{
    for (const QByteArray &e : v.elements) {
        DODivEventRecord r;
        if (e.size() != int(sizeof r))
            return false;
        std::memcpy(&r, e.constData(), sizeof r);
        if (!outputsFit(r.outputs, 16, info))
            return false;
    }
    return true;
}

// Only the element size is checked; the contents and the device info play no part.
bool alarmKitAccepts(const QByteArray &, const ParamValue &v)
{
    for (const QByteArray &e : v.elements) {
        if (e.size() != int(sizeof(DODivAlarmKitRecord)))
            return false;
    }
    return true;
}

} // namespace

namespace AlarmParams {

Grid gridOf(const QByteArray &info, int recordRows, int recordColumns)
{
    Grid g;
    const int type = typeOf(info);
    const bool ntsc = info.size() > 167 && info.at(167) != 0;
    int form = info.size() > GridFormAt ? quint8(info.at(GridFormAt)) : 0;
    // The camera family overrides whatever the form byte says. Info too short to hold that byte
    // otherwise counts as form 0.
    if (cameraFamily(info))
        form = 1;
    if (form == 0) {
        g.shortMask = true;
        if (type == 3 || type == 4) {
            g.columns = 16;
            g.rows = 15;
        } else {
            g.columns = 15;
            g.rows = ntsc ? 10 : 12;
        }
    } else if (form == 1) {
        g.shortMask = false;
        g.columns = 44;
        g.rows = ntsc ? 30 : 36;
    } else {
        g.shortMask = false;
        g.columns = type == 4 ? 20 : 15;
        // Gives 20 by 15 for type 4 and 15 columns by 12 rows for the others.
        g.rows = 15 - (type == 4 ? 0 : 3);
        // Only form 2 lets the record choose its grid, and only with both sizes positive. The
        // marker sizes that motionAccepts() looks for can come from here alone.
        if (form == 2 && type != 4 && recordRows > 0 && recordColumns > 0) {
            g.rows = recordRows;
            g.columns = recordColumns;
        }
    }
    return g;
}

Builder builderOf(quint32 id)
{
    switch (id) {
    case DODIV_PARAM_MOTION:
        return motionDefaults;
    case DODIV_PARAM_ALARM_INPUT:
        return alarmInputDefaults;
    case DODIV_PARAM_EVENTS:
        return eventDefaults;
    case DODIV_PARAM_ALARM_KIT:
        return alarmKitDefaults;
    default:
        return nullptr;
    }
}

// Takes the same IDs as builderOf(); a parameter added to one switch needs its case in the other
// to have both defaults and a check.
CheckOn checkOnOf(quint32 id)
{
    switch (id) {
    case DODIV_PARAM_MOTION:
        return motionAccepts;
    case DODIV_PARAM_ALARM_INPUT:
        return alarmInputAccepts;
    case DODIV_PARAM_EVENTS:
        return eventAccepts;
    case DODIV_PARAM_ALARM_KIT:
        return alarmKitAccepts;
    default:
        return nullptr;
    }
}

} // namespace AlarmParams
