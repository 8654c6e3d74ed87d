#pragma once

// The zones of a privacy zone record as the page shows them: the enabled
// entries from the first up to the first disabled one, without the shapes
// a picture cannot hold (no width or height, outside the 704 x 576
// picture). UI-free, so any record a device sends can be read through it.

#include "device/configrecords.h"

#include <QByteArray>
#include <QList>

namespace PrivacyZones {

inline constexpr int PictureWidth = 704;
inline constexpr int PictureHeight = 576;

bool showable(const PrivacyZoneEntry &entry);
// The record's bytes as received; a short one holds no zones.
QList<PrivacyZoneEntry> shownZones(const QByteArray &record);

} // namespace PrivacyZones
