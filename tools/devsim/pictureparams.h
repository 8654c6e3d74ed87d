#pragma once

// The records drawn over a live picture: privacy zones (509), image
// control (587 per channel or as one element, 583 as a head) and regions
// of interest (591, three streams). Their factory values, what the device
// accepts of a write and which image-control form a device uses.

#include "paramstore.h"

namespace PictureParams {

void privacyDefaults(const DeviceFacts &facts, ParamValue *value);
// Zones outside the 704 x 576 picture or of negative size, an entry that
// is neither on nor off, or a masking switch other than 0 and 1 are refused.
bool privacyAccepts(const ParamValue &value);

// Recorders use one 587 record per channel, cameras of the family one 587
// element, other cameras the 583 head; each device answers only its form.
void imageChannelDefaults(const DeviceFacts &facts, ParamValue *value);
void imageHeadDefaults(const DeviceFacts &facts, ParamValue *value);
bool imageChannelUsed(const QByteArray &info);
bool imageHeadUsed(const QByteArray &info);
// Rows beyond their lists (modes, shutter, selectors) are refused.
bool imageAccepts(const ParamValue &value);

void roiDefaults(const DeviceFacts &facts, ParamValue *value);
// Regions outside the picture or of negative size, switches other than
// 0 and 1, levels outside 1 to 6 are refused.
bool roiAccepts(const ParamValue &value);

} // namespace PictureParams
