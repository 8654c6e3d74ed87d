#pragma once

// The zero channel of the emulated recorders (parameter 601) and what they
// report of each channel (701, the channel and its streams; 702, its
// recording). The two reports follow the channels' states.

#include "paramstore.h"

// Off, "2*2", channels in their order.
void zeroChannelDefaults(const DeviceFacts &facts, ParamValue *value);
// Lists in range and cells naming a channel of the device or none.
bool zeroChannelAccepts(const QByteArray &info, const ParamValue &value);
// One report per channel, every channel online.
void channelInfoDefaults(const DeviceFacts &facts, ParamValue *value);
void recordInfoDefaults(const DeviceFacts &facts, ParamValue *value);
// Whether a stored zero channel is switched on.
bool zeroChannelOn(const ParamValue &value);
