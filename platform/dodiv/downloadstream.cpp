/*
 * Receives recordings from a device piece by piece, writes each piece to its own file and tells
 * the caller how far it has got. Messages enter through handle() and take(): frames go to
 * pieceData(), which opens the piece's writer, and a notice ending a piece goes to pieceDone(),
 * which moves that writer to m_finished. Files are committed together, only at the device's final
 * notice, so fail() can still abort them before then. m_over marks the end and turns later
 * messages, ticks and breaks into no-ops.
 */
#include "downloadstream.h"

#include "log.h"
#include "mediachecks.h"

#include <cstdint>

namespace dodiv {

DownloadStream::DownloadStream(std::shared_ptr<Connection> login, uint32_t channel, bool byFile,
                               std::vector<Piece> pieces, DODivProgressCallback callback,
                               DODivProgressExCallback callbackEx, void *user)
    : Stream(std::move(login), wire::DownloadStream), m_channel(channel), m_byFile(byFile),
      m_pieces(std::move(pieces)), m_callback(callback), m_callbackEx(callbackEx), m_user(user)
{
}

DownloadStream::~DownloadStream() = default;

void DownloadStream::fillOpen(wire::Writer &w)
{
    w.u32(wire::TChannel, m_channel).u32(wire::TValue, m_byFile ? 1 : 0);
    // One 16-byte span per piece, begin before end; the piece numbers in later messages index this
    // same order.
    for (const Piece &p : m_pieces) {
        char span[16];
        wire::writeI64(span, p.beginUs);
        wire::writeI64(span + 8, p.endUs);
        w.bytes(wire::TSpan, span, sizeof span);
    }
}

void DownloadStream::accepted(const wire::Message &reply)
{
    // A missing or negative total becomes 0, which keeps the percentage at 0.
    m_total = std::max<int64_t>(reply.i64(wire::TTotal).value_or(0), 0);
    m_lastData = Clock::now();
}

void DownloadStream::report(int code, const void *data, int extra)
{
    // A stopping stream makes no more callbacks, not even the final one.
    if (stopping())
        return;
    if (m_callbackEx)
        m_callbackEx(code, data, extra, m_user);
    else if (m_callback)
        m_callback(code, data, m_user);
}

void DownloadStream::fail(const char *why)
{
    if (m_over)
        return;
    // Set before the callback and finish(), so the end is reported once.
    m_over = true;
    debugLine("download from %s failed: %s", peer().c_str(), why);
    if (m_writer)
        m_writer->abort();
    m_writer.reset();
    for (auto &w : m_finished)
        w->abort();
    m_finished.clear();
    report(DODIV_PROGRESS_FAILED, nullptr, int(m_current));
    finish();
}

bool DownloadStream::pieceData(uint32_t piece, std::string_view frame)
{
    // The range check matters after the last piece, when m_current equals the piece count.
    if (piece != m_current || piece >= m_pieces.size())
        return false; // pieces come one after the other
    if (!m_writer) {
        const Piece &p = m_pieces[piece];
        m_writer = std::make_unique<PieceWriter>(p.path, p.containerKind);
        if (!m_writer->open()) {
            fail("the file cannot be written");
            return true;
        }
    }
    // A write cut short by a stop is not a failure; true only says the message was well formed.
    if (!m_writer->write(frame, stoppingFlag())) {
        if (!stopping())
            fail("the player refused the data");
        return true;
    }
    m_received += int64_t(netFramePayloadSize(frame));
    // With a total of 2000 and 500 payload bytes received this gives 25; the cap covers a device
    // that sends more than it announced.
    const int percent =
        m_total > 0 ? int(std::min<int64_t>(m_received * 100 / m_total, 100)) : 0;
    // m_percent starts at -1, so the first frame reports even 0; afterwards only changes are
    // reported.
    if (percent != m_percent) {
        m_percent = percent;
        // The percentage is the pointer's own value, not something it points to.
        report(DODIV_PROGRESS_PERCENT, reinterpret_cast<const void *>(intptr_t(percent)),
               int(piece));
    }
    return true;
}

bool DownloadStream::pieceDone(uint32_t piece)
{
    if (piece != m_current || piece >= m_pieces.size())
        return false;
    // A piece without data has no file; the device refuses those at open.
    if (!m_writer || !m_writer->finish(options().requestTimeoutMs, stoppingFlag())) {
        if (!stopping())
            fail("a file could not be completed");
        return true;
    }
    m_finished.push_back(std::move(m_writer));
    ++m_current;
    m_done = m_current;
    m_record = DODivProgressRecord{};
    m_record.total = int32_t(m_pieces.size());
    m_record.code = 1;
    // The field holds 8 bits: after piece 150 of 200 it stays at 127, while total still says 200.
    m_record.value = int8_t(std::min<uint32_t>(m_done, 127));
    report(DODIV_PROGRESS_RECORD, &m_record, int(piece));
    return true;
}

bool DownloadStream::handle(wire::Message &message)
{
    if (m_over)
        return true;
    const bool taken = take(message);
    // The device's silence counts from when this side was ready for more:
    // handing a frame to the player, and the caller's progress callback,
    // may hold this thread for a while.
    m_lastData = Clock::now();
    return taken;
}

bool DownloadStream::take(wire::Message &message)
{
    switch (message.kind) {
    case wire::MediaData: {
        const std::string_view frame = message.bytes(wire::TData);
        const auto piece = message.u32(wire::TPiece);
        return piece && isNetFrame(frame) && pieceData(*piece, frame);
    }
    case wire::StreamNotice: {
        const uint32_t code = message.u32Or(wire::TCode, 0);
        if (code == DODIV_PROGRESS_RECORD) {
            const auto piece = message.u32(wire::TPiece);
            return piece && pieceDone(*piece);
        }
        if (code == DODIV_PROGRESS_DONE) {
            // Nothing is committed unless every piece was completed.
            if (m_done != m_pieces.size())
                return false; // the end before every piece
            for (auto &w : m_finished) {
                if (!w->commit()) {
                    fail("a file could not be put in place");
                    return true;
                }
            }
            m_over = true;
            report(DODIV_PROGRESS_DONE, nullptr, int(m_pieces.size() - 1));
            finish();
            return true;
        }
        if (code == DODIV_PROGRESS_FAILED) {
            fail("the device gave up");
            return true;
        }
        return false;
    }
    default:
        debugLine("message %u on a download of %s dropped", message.kind, peer().c_str());
        return true;
    }
}

DownloadStream::Clock::time_point DownloadStream::nextTick() const
{
    // Once over, no further tick is due.
    return m_over ? Clock::time_point::max()
                  : m_lastData + std::chrono::milliseconds(options().requestTimeoutMs);
}

void DownloadStream::tick(Clock::time_point now)
{
    // A device that keeps the connection alive but sends neither data nor
    // its final word must not keep the caller waiting for ever.
    if (!m_over && now >= nextTick())
        fail("the device stopped sending");
}

void DownloadStream::broken(bool)
{
    fail("the connection broke");
}

} // namespace dodiv
