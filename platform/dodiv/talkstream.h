#pragma once

#include "dodiv.h"
#include "stream.h"

#include <string_view>

namespace dodiv {

// Two-way talk: the device's audio to the callback, the caller's to the
// device; the callback gets NULL once when the talk ended.
class TalkStream : public Stream
{
public:
    TalkStream(std::shared_ptr<Connection> login, const DODivTalkParam &param);
    // One or more "RDNF" audio frames; false when malformed or the device
    // does not keep up.
    bool sendAudio(std::string_view frames);

protected:
    void fillOpen(wire::Writer &w) override;
    bool handle(wire::Message &message) override;
    void broken(bool timedOut) override;

private:
    void ended();

    const DODivTalkParam m_param;
    bool m_ended = false;
};

} // namespace dodiv
