// A zero-channel mosaic reply as any device may send it: read within its
// length, and the window under any press of any pane size looked up.

#include "livepreview/paneshapes.h"

#include <QByteArray>

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray reply(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto parsed = paneshapes::parseZeroChannelReply(reply);
    if (!parsed)
        return 0;
    // The pane's size and the press come from the reply's spare bytes.
    qint16 geometry[4] = {300, 300, 150, 150};
    std::memcpy(geometry, reply.constData(), qMin<size_t>(size, 4));
    const auto window = paneshapes::zeroChannelWindowAt(parsed->windows, geometry[0], geometry[1],
                                                        QPoint(geometry[2], geometry[3]));
    // The pane reads the window's channel only inside what arrived.
    if (window && *window < parsed->channels.size()) {
        volatile quint8 channel = quint8(parsed->channels.at(*window));
        (void)channel;
    }
    return 0;
}
