// What a device sends to the library: frames of a session (greeting, login
// reply, replies, pushes), of each kind of media stream, and LAN search
// datagrams.

#include "dodiv/log.h"
#include "dodiv/replies.h"
#include "dodiv/wire.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    dodiv::setLogSink([](const char *) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    dodiv::replayDeviceStream(data, size);
    dodiv::replayMediaStreams(data, size);
    dodiv::wire::Message datagram;
    if (dodiv::wire::decodeDatagram(data, size, &datagram)) {
        DODivSearchRecord record;
        dodiv::parseSearchReply(datagram, datagram.bytes(dodiv::wire::TNonce), &record);
    }
    return 0;
}
