/*
 * Supplies the factory values and the value checks of a group of device parameters, which are kept
 * as raw struct bytes. A caller looks up a function by parameter id: a builder fills a ParamValue
 * with one record per channel, and a check copies those bytes back into the same struct and tests
 * its fields. Two of the parameters also carry a head, which is built and tested before the
 * records. The builders append to the element list and do not clear it, so they count on getting
 * an empty one. What a builder writes must pass the check of the same id.
 */
#include "scheduleparams.h"

#include "dodiv/dodivschedules.h"
#include "records.h"

#include <cstring>

namespace {

// Each record's head carries its channel number, so that a copy between
// channels that moved a head shows.
void markHead(uint8_t (&head)[8], int channel)
{
    // The number is cut to one byte, so it is unique only up to channel 255. The fixed second byte
    // keeps channel 0's head from being all zeros.
    head[0] = uint8_t(channel);
    head[1] = 0xa5;
}

// Working days 08:00 to 18:00 in a type: what a device ships with.
void workingHours(uint8_t *cells, int typeBit)
{
    // A day is 48 half-hour cells, so 16 is 08:00 and 35 is the half hour that ends at 18:00. Days
    // 1 to 5 are marked, from cell 64 (48 + 16) to cell 275 (240 + 35); days 0 and 6 stay as they
    // were. The bit is ORed in, which keeps other types already set in a cell.
    for (int day = 1; day <= 5; ++day) {
        for (int s = 16; s < 36; ++s)
            cells[day * 48 + s] |= uint8_t(typeBit);
    }
}

void recordParamsDefaults(const DeviceFacts &f, ParamValue *v)
{
    DODivRecParaHead head;
    std::memset(&head, 0, sizeof head);
    head.size = sizeof head;
    head.time_index = 1;
    v->head = bytesOf(head);
    for (int ch = 0; ch < f.profile->channels; ++ch) {
        DODivRecParaChannel r;
        std::memset(&r, 0, sizeof r);
        markHead(r.head, ch);
        r.choice602 = 1;
        v->elements.append(bytesOf(r));
    }
}

void recordScheduleDefaults(const DeviceFacts &f, ParamValue *v)
{
    for (int ch = 0; ch < f.profile->channels; ++ch) {
        DODivRecordSchedule r;
        std::memset(&r, 0, sizeof r);
        markHead(r.head, ch);
        for (int day = 0; day < 7; ++day) {
            // The 24 low bits are all set, the most recordScheduleAccepts lets through.
            r.hours_first[day] = 0x00ffffff;
            r.value_a[day] = 1;
        }
        workingHours(r.week, 0x01);
        v->elements.append(bytesOf(r));
    }
}

void emailScheduleDefaults(const DeviceFacts &f, ParamValue *v)
{
    DODivEmailScheduleHead head;
    std::memset(&head, 0, sizeof head);
    head.size = sizeof head;
    v->head = bytesOf(head);
    // No working hours here: apart from the marked heads, the email schedule starts empty.
    for (int ch = 0; ch < f.profile->channels; ++ch) {
        DODivEmailSchedule r;
        std::memset(&r, 0, sizeof r);
        markHead(r.head, ch);
        v->elements.append(bytesOf(r));
    }
}

void weekScheduleDefaults(const DeviceFacts &f, ParamValue *v)
{
    for (int ch = 0; ch < f.profile->channels; ++ch) {
        DODivWeekScheduleRecord r;
        std::memset(&r, 0, sizeof r);
        markHead(r.head, ch);
        workingHours(r.week, 0x01);
        v->elements.append(bytesOf(r));
    }
}

void snapshotSettingsDefaults(const DeviceFacts &f, ParamValue *v)
{
    for (int ch = 0; ch < f.profile->channels; ++ch) {
        DODivSnapshotSettings r;
        std::memset(&r, 0, sizeof r);
        markHead(r.head, ch);
        r.value2122 = 2;
        r.value2123 = 3;
        v->elements.append(bytesOf(r));
    }
}

// Copies element i into r, or returns false and leaves r unset if the size is not exactly that of
// T. Callers therefore test the result before any field, in one short-circuited condition.
template <typename T> bool elementsAs(const ParamValue &v, int i, T *r)
{
    if (v.elements.at(i).size() != int(sizeof(T)))
        return false;
    std::memcpy(r, v.elements.at(i).constData(), sizeof(T));
    return true;
}

bool cellsWithin(const uint8_t *cells, int count, uint8_t allowed)
{
    for (int i = 0; i < count; ++i) {
        // A single bit outside the mask refuses the whole week. With 0x07 allowed, a cell of 0x05
        // passes and one of 0x08 does not.
        if (cells[i] & ~allowed)
            return false;
    }
    return true;
}

bool recordParamsAccepts(const ParamValue &v)
{
    DODivRecParaHead head;
    // The size must be tested before the copy, which always reads a whole head.
    if (v.head.size() != int(sizeof head))
        return false;
    std::memcpy(&head, v.head.constData(), sizeof head);
    if (head.choice601 > 1 || head.time_index > 3 || head.choice607 > 1)
        return false;
    for (int i = 0; i < v.elements.size(); ++i) {
        DODivRecParaChannel r;
        if (!elementsAs(v, i, &r) || r.choice602 > 1 || r.stream > 2 || r.choice607 > 1)
            return false;
    }
    return true;
}

bool recordScheduleAccepts(const ParamValue &v)
{
    for (int i = 0; i < v.elements.size(); ++i) {
        DODivRecordSchedule r;
        if (!elementsAs(v, i, &r) || r.mode > 1 || !cellsWithin(r.week, DODIV_WEEK_SLOTS, 0x3f))
            return false;
        for (int day = 0; day < 7; ++day) {
            // ORing the five words tests them in one go, as the shift leaves only bits 24 and up.
            // 0x00ffffff gives 0 and passes; 0x01000000 gives 1 and is refused.
            if ((r.hours_first[day] | r.hours_second[day] | r.hours_third[day] |
                 r.mode1_first[day] | r.mode1_third[day]) >> 24)
                return false;
        }
    }
    return true;
}

bool emailScheduleAccepts(const ParamValue &v)
{
    DODivEmailScheduleHead head;
    if (v.head.size() != int(sizeof head))
        return false;
    std::memcpy(&head, v.head.constData(), sizeof head);
    // The head has a week of cells of its own, with one bit each, while the records below may use
    // four.
    if (!cellsWithin(head.flags, DODIV_WEEK_SLOTS, 0x01))
        return false;
    for (int i = 0; i < v.elements.size(); ++i) {
        DODivEmailSchedule r;
        if (!elementsAs(v, i, &r) || !cellsWithin(r.week, DODIV_WEEK_SLOTS, 0x0f))
            return false;
    }
    return true;
}

bool threeTypesAccepts(const ParamValue &v)
{
    for (int i = 0; i < v.elements.size(); ++i) {
        DODivWeekScheduleRecord r;
        if (!elementsAs(v, i, &r) || !cellsWithin(r.week, DODIV_WEEK_SLOTS, 0x07))
            return false;
    }
    return true;
}

bool snapshotSettingsAccepts(const ParamValue &v)
{
    for (int i = 0; i < v.elements.size(); ++i) {
        DODivSnapshotSettings r;
        if (!elementsAs(v, i, &r) || r.value2120 > 1 || r.value2124 > 1 || r.value2121 > 1 ||
            r.value2122 > 6 || r.value2123 > 6)
            return false;
    }
    return true;
}

} // namespace

namespace ScheduleParams {

// Takes an id and returns a pointer to the builder. checkOf lists the same ids, so an id added to
// one belongs in the other too.
void (*builderOf(quint32 id))(const DeviceFacts &, ParamValue *)
{
    switch (id) {
    case DODIV_PARAM_RECORD_PARAMS:
        return recordParamsDefaults;
    case DODIV_PARAM_RECORD_SCHEDULE:
        return recordScheduleDefaults;
    case DODIV_PARAM_EMAIL_SCHEDULE:
        return emailScheduleDefaults;
    case DODIV_PARAM_ANALYSIS_SCHEDULE:
    case DODIV_PARAM_SNAPSHOT_PLAN:
        return weekScheduleDefaults;
    case DODIV_PARAM_SNAPSHOT_SETTINGS:
        return snapshotSettingsDefaults;
    default:
        return nullptr;
    }
}

bool (*checkOf(quint32 id))(const ParamValue &)
{
    switch (id) {
    case DODIV_PARAM_RECORD_PARAMS:
        return recordParamsAccepts;
    case DODIV_PARAM_RECORD_SCHEDULE:
        return recordScheduleAccepts;
    case DODIV_PARAM_EMAIL_SCHEDULE:
        return emailScheduleAccepts;
    // Both ids use the same record layout and the same three type bits, so they share a check as
    // they share a builder.
    case DODIV_PARAM_ANALYSIS_SCHEDULE:
    case DODIV_PARAM_SNAPSHOT_PLAN:
        return threeTypesAccepts;
    case DODIV_PARAM_SNAPSHOT_SETTINGS:
        return snapshotSettingsAccepts;
    default:
        return nullptr;
    }
}

} // namespace ScheduleParams
