/*
 * Carries talk audio both ways: sendAudio() queues the caller's frames as separate MediaData
 * messages, and handle() passes arriving frames to the callback, while a StreamNotice and broken()
 * both lead to ended(), where m_ended keeps the closing NULL callback to one.
 */
#include "talkstream.h"

#include "log.h"
#include "mediachecks.h"

namespace dodiv {

namespace {
// Talk audio waiting to go out beyond this is dropped: the caller's
// microphone does not wait for a slow device.
constexpr size_t MaxQueuedAudio = 256 * 1024;
} // namespace

TalkStream::TalkStream(std::shared_ptr<Connection> login, const DODivTalkParam &param)
    : Stream(std::move(login), wire::TalkStream), m_param(param)
{
}

void TalkStream::fillOpen(wire::Writer &) {}

bool TalkStream::sendAudio(std::string_view frames)
{
    const auto split = splitNetFrames(frames);
    // Checked once for the whole buffer, so one call may take the queue past MaxQueuedAudio, but a
    // refused buffer has sent none of its frames.
    if (!split || split->empty() || stopping() || pendingOutput() > MaxQueuedAudio)
        return false;
    for (std::string_view frame : *split) {
        wire::Writer w(wire::MediaData);
        w.bytes(wire::TData, frame);
        send(w.finish());
    }
    return true;
}

void TalkStream::ended()
{
    if (m_ended || stopping())
        return;
    m_ended = true;
    if (m_param.callback)
        m_param.callback(nullptr, 0, m_param.user);
}

bool TalkStream::handle(wire::Message &message)
{
    switch (message.kind) {
    case wire::MediaData: {
        const std::string_view frame = message.bytes(wire::TData);
        if (!isNetFrame(frame))
            return false;
        // An empty frame is held back, since length 0 tells the callback that the talk ended.
        if (m_param.callback && !frame.empty())
            m_param.callback(frame.data(), int(frame.size()), m_param.user);
        return true;
    }
    case wire::StreamNotice:
        ended();
        finish();
        return true;
    default:
        debugLine("message %u on the talk of %s dropped", message.kind, peer().c_str());
        return true;
    }
}

void TalkStream::broken(bool)
{
    ended();
}

} // namespace dodiv
