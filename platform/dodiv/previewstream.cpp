/*
 * Passes live frames to the caller's callback and boils the fate of the stream down to status
 * codes. The base class opens the connection and runs the rounds; the overrides here add the
 * request fields and judge each message. Status codes all go through report(), which lets one
 * ending code through at most and stays silent once the stream is being stopped.
 */
#include "previewstream.h"

#include "log.h"
#include "mediachecks.h"

namespace dodiv {

PreviewStream::PreviewStream(std::shared_ptr<Connection> login, const DODivPreviewParam &param)
    : Stream(std::move(login), wire::PreviewStream), m_param(param)
{
}

void PreviewStream::fillOpen(wire::Writer &w)
{
    w.u32(wire::TChannel, uint32_t(m_param.channel))
        .u32(wire::TStreamType, uint32_t(m_param.stream_type));
}

void PreviewStream::report(int code)
{
    if (stopping() || m_ended || !m_param.status_callback)
        return;
    if (code != DODIV_STREAM_SHOWING)
        m_ended = true;
    m_param.status_callback(code, m_param.user);
}

void PreviewStream::openFailed(uint32_t status)
{
    // A device that answered refused the stream; one that did not is as
    // good as a broken connection.
    report(status != 0 ? DODIV_STREAM_REFUSED : DODIV_STREAM_BROKEN);
}

bool PreviewStream::handle(wire::Message &message)
{
    switch (message.kind) {
    case wire::MediaData: {
        const std::string_view frame = message.bytes(wire::TData);
        if (!isNetFrame(frame))
            return false;
        if (m_param.frame_callback)
            m_param.frame_callback(frame.data(), int(frame.size()), m_param.user);
        // The frame callback may just have stopped the stream; report() then says nothing.
        if (!m_showing) {
            m_showing = true;
            report(DODIV_STREAM_SHOWING);
        }
        return true;
    }
    case wire::StreamNotice: {
        const uint32_t code = message.u32Or(wire::TCode, 0);
        // A notice without a code reads as 0 and counts as malformed like an unknown code, so the
        // stream ends through broken().
        if (code != DODIV_STREAM_REFUSED && code != DODIV_STREAM_ENDED &&
            code != DODIV_STREAM_BROKEN)
            return false;
        report(int(code));
        // Ends the rounds without broken(), since the ending is already reported.
        finish();
        return true;
    }
    default:
        debugLine("message %u on the live stream of %s dropped", message.kind, peer().c_str());
        return true;
    }
}

void PreviewStream::broken(bool)
{
    report(DODIV_STREAM_BROKEN);
}

bool PreviewStream::showsItWorks(const wire::Message &message) const
{
    return message.kind == wire::MediaData && isKeyPicture(message.bytes(wire::TData));
}

// Part of the key for the stream's state lines, so a reopened stream must yield the same words.
// The channel is widened before 1 is added, which keeps the largest int from overflowing.
std::string PreviewStream::what() const
{
    // Channels counted from 1, as the client's windows and menus name them.
    return "live stream " + std::to_string(m_param.stream_type) + " of channel " +
           std::to_string(int64_t(m_param.channel) + 1);
}

} // namespace dodiv
