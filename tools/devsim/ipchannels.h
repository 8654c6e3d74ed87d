#pragma once

// The IP channels of the emulated recorders (parameter 530) and the
// switches of their analog channels (597).

#include "paramstore.h"

// Every channel's record; the IP channels of recorders come bound to a
// camera, the analog ones free.
void ipChannelDefaults(const DeviceFacts &facts, ParamValue *value);
// Every analog channel switched on, named by its number.
void analogChannelDefaults(const DeviceFacts &facts, ParamValue *value);
