/*
 * Builds the factory records of the analytics parameters and judges values written to them.
 * builderOf() and checkOf() map a parameter id to a plain function, or to null for ids outside the
 * group. The builders append one record per channel of the profile. The checks look at raw offsets
 * instead of record fields: byte 8 as the on switch, then a run of points whose start and end
 * depend on the rule kind.
 */
#include "analyticsparams.h"

#include "dodiv/dodivanalytics.h"

#include <QtEndian>

#include <cstring>

namespace AnalyticsParams {

namespace {

constexpr int RuleRecordSize = int(sizeof(DODivAnalyticsRuleRecord));

// A factory rule record: nothing switched on, every point empty.
void ruleDefaults(const DeviceFacts &f, ParamValue *v)
{
    for (int ch = 0; ch < f.profile->channels; ++ch) {
        // The bytes from 32 on become 0xff, so each coordinate reads as -1 and pointsInPicture()
        // takes the point as empty. The first 32 bytes stay zero, and with them the switch at byte
        // 8.
        QByteArray r(RuleRecordSize, '\0');
        std::memset(r.data() + 32, 0xff, size_t(RuleRecordSize - 32));
        v->elements.append(r);
    }
}

// The area rules begin with the scene rules' area masks: no area in use.
void areaRuleDefaults(const DeviceFacts &f, ParamValue *v)
{
    ruleDefaults(f, v);
    for (QByteArray &r : v->elements)
        std::memset(r.data() + 32, 0, 8);
}

void avdDefaults(const DeviceFacts &f, ParamValue *v)
{
    for (int ch = 0; ch < f.profile->channels; ++ch) {
        DODivAvdRecord r;
        std::memset(&r, 0, sizeof r);
        r.level = 1;
        v->elements.append(QByteArray(reinterpret_cast<const char *>(&r), sizeof r));
    }
}

bool pointsInPicture(const QList<QByteArray> &elements, int from, int to)
{
    for (const QByteArray &e : elements) {
        if (e.size() < to)
            return false;
        // A point is two little-endian 16-bit numbers, x then y. Both limits are inclusive:
        // 704,576 passes and 705,10 is refused.
        for (int at = from; at + 4 <= to; at += 4) {
            const int x = qFromLittleEndian<qint16>(e.constData() + at);
            const int y = qFromLittleEndian<qint16>(e.constData() + at + 2);
            const bool empty = (x == -1 && y == -1) || (x == 0 && y == 0);
            if (!empty && (x < 0 || x > 704 || y < 0 || y > 576))
                return false;
        }
    }
    return true;
}

bool oneChannelEnabled(const QList<QByteArray> &elements)
{
    int enabled = 0;
    for (const QByteArray &e : elements) {
        if (e.size() > 8 && e.at(8) != 0)
            ++enabled;
    }
    return enabled <= 1;
}

bool lineRulesAccept(const ParamValue &v)
{
    return oneChannelEnabled(v.elements) && pointsInPicture(v.elements, 32, 288);
}

bool areaRulesAccept(const ParamValue &v)
{
    // The points start at 40, as bytes 32 to 39 hold the area masks that areaRuleDefaults()
    // clears.
    return oneChannelEnabled(v.elements) && pointsInPicture(v.elements, 40, 296);
}

bool intrusionRulesAccept(const ParamValue &v)
{
    return oneChannelEnabled(v.elements) && pointsInPicture(v.elements, 32, 96);
}

} // namespace

void (*builderOf(quint32 id))(const DeviceFacts &, ParamValue *)
{
    switch (id) {
    case DODIV_PARAM_LINE_RULES:
    case DODIV_PARAM_INTRUSION_RULES:
        return ruleDefaults;
    case DODIV_PARAM_AREA_RULES:
        return areaRuleDefaults;
    case DODIV_PARAM_AVD:
        return avdDefaults;
    default:
        return nullptr;
    }
}

bool (*checkOf(quint32 id))(const ParamValue &)
{
    switch (id) {
    case DODIV_PARAM_LINE_RULES:
        return lineRulesAccept;
    case DODIV_PARAM_AREA_RULES:
        return areaRulesAccept;
    case DODIV_PARAM_INTRUSION_RULES:
        return intrusionRulesAccept;
    // AVD records have a builder but no check, so they end here too.
    default:
        return nullptr;
    }
}

} // namespace AnalyticsParams
