#pragma once

// Factory values and value checks of the per-channel pages of older
// recorders besides their record and sub streams: the live display (501),
// the serial PTZ lines (510) and the mobile stream (545).

#include "paramstore.h"

namespace OlderPageParams {

// The builder of an id of this group, or null.
void (*builderOf(quint32 id))(const DeviceFacts &, ParamValue *);
// The check of an id of this group, or null: two switched-on PTZ lines at
// one address are refused.
bool (*checkOf(quint32 id))(const ParamValue &);
// The check by the device's information block, or null: mobile streams
// above the standard's rate, or more than one above the mobile limit.
bool (*checkOnOf(quint32 id))(const QByteArray &info, const ParamValue &);

} // namespace OlderPageParams
