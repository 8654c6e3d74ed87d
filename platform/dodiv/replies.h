#pragma once

// Checks of what a device sends, kept free of sockets and threads so that
// the library and its fuzz target run the same code.

#include "dodiv.h"
#include "wire.h"

#include <optional>
#include <string>
#include <vector>

namespace dodiv {

struct LoginReply
{
    uint32_t status = 0; // 0 or the login code to report
    std::string info;    // 1232 bytes when status is 0
    std::vector<wire::ParamDescriptor> table;
};

// nullopt for a malformed reply (the connection is then dropped).
std::optional<LoginReply> parseLoginReply(const wire::Message &reply);

struct ParamData
{
    std::string head;     // padded with zeros to the head size asked
    std::string elements; // a whole number of elements
};

// The data of a parameter reply when it fits the sizes asked.
std::optional<ParamData> checkParamReply(const wire::Message &reply, int32_t headSize,
                                         int32_t elementSize);

// The record of a LAN search answer to the probe with this nonce, its text
// fields ending inside their width.
bool parseSearchReply(const wire::Message &reply, std::string_view nonce, DODivSearchRecord *out);

// Runs a device's byte stream through the frame handling of an online
// login whose callbacks do nothing; for the fuzz target.
void replayDeviceStream(const uint8_t *data, size_t size);
// The same through each kind of media stream, as if opened (the media
// checks included); for the fuzz target.
void replayMediaStreams(const uint8_t *data, size_t size);

} // namespace dodiv
