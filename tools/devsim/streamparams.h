#pragma once

// The stream records of newer recorders (570 main, 571 sub, 572 mobile):
// the factory values of each profile and what the device accepts of a
// write.

#include "paramstore.h"

namespace StreamParams {

void mainDefaults(const DeviceFacts &facts, ParamValue *value);
void subDefaults(const DeviceFacts &facts, ParamValue *value);
void mobileDefaults(const DeviceFacts &facts, ParamValue *value);

// A record is refused for an empty resolution entry, a frame rate outside
// the entry's range, a listed bit rate the entry does not offer (mode 0),
// a typed one outside the entry's offered range (mode 1) or the third
// mode's limits (mode 2). The codec choice is stored as it comes; the
// emulator's streams stay H.264.
bool mainAccepts(const ParamValue &value);
bool subAccepts(const ParamValue &value);
bool mobileAccepts(const ParamValue &value);

// The on-screen display records (573): the labels at the top left and
// right of the picture, the channel's own name. A label outside the
// 704 x 576 picture or a name without its terminating zero is refused.
void liveDefaults(const DeviceFacts &facts, ParamValue *value);
bool liveAccepts(const ParamValue &value);

} // namespace StreamParams
