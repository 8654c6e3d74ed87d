#pragma once

// Checks of the media data a device sends, free of sockets and threads so
// that the streams and the fuzz target run the same code, and the device
// clock's date-time as microseconds.

#include "dodiv.h"
#include "wire.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace dodiv {

// One "RDNF" frame that fills data exactly (header within its length, a
// known header size, the payload size matching). Frames of a kind the
// player does not know are still frames.
bool isNetFrame(std::string_view data);
// Splits a buffer of frames back to back; nullopt when any is malformed.
std::optional<std::vector<std::string_view>> splitNetFrames(std::string_view data);
// Type and time of a checked frame.
uint8_t netFrameType(std::string_view frame);
int64_t netFrameTimeUs(std::string_view frame);
uint32_t netFrameSequence(std::string_view frame);
size_t netFramePayloadSize(std::string_view frame);
// A checked frame that a decoder can start a picture from: an H.264 key
// frame whose Annex B payload holds a sequence and a picture parameter set
// and an IDR slice. A frame that only looks like one (a header of garbage)
// is not.
bool isKeyPicture(std::string_view frame);
// The type-4 frame that ends a playback stream.
std::string endOfStreamFrame(uint32_t sequence, int64_t timeUs);

// The items (28 bytes) or days (12 bytes) of a record search reply; nullopt
// for a malformed reply.
std::optional<std::vector<std::string_view>> recordReplyEntries(const wire::Message &reply,
                                                                uint32_t searchKind);
// A device log reply block: its count and record size fit its length.
bool isLogReply(std::string_view block);

// Microseconds since 1970 of the device's wall clock (its date and time
// read as UTC); nullopt for an impossible date or time.
std::optional<int64_t> deviceMicros(const DODivDateTime &time);

} // namespace dodiv
