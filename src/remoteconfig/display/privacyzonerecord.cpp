/*
 * Copies a raw record into its struct and collects the zones ahead of the first disabled entry,
 * dropping those the picture cannot hold.
 */
#include "privacyzonerecord.h"

#include <cstring>

namespace PrivacyZones {

bool showable(const PrivacyZoneEntry &e)
{
    // Added in 64 bits, so a huge left plus width cannot overflow.
    return e.width > 0 && e.height > 0 && e.left >= 0 && e.top >= 0 &&
           qint64(e.left) + e.width <= PictureWidth && qint64(e.top) + e.height <= PictureHeight;
}

QList<PrivacyZoneEntry> shownZones(const QByteArray &record)
{
    QList<PrivacyZoneEntry> out;
    if (record.size() < qsizetype(sizeof(PrivacyZoneRecord)))
        return out;
    PrivacyZoneRecord r;
    std::memcpy(&r, record.constData(), sizeof r);
    for (const PrivacyZoneEntry &e : r.zones) {
        if (e.enabled == 0)
            break;
        if (showable(e))
            out.append(e);
    }
    return out;
}

} // namespace PrivacyZones
