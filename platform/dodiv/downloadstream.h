#pragma once

#include "dodiv.h"
#include "piecewriter.h"
#include "stream.h"

#include <memory>
#include <vector>

namespace dodiv {

// A download of one record file or of several time ranges, each into a file
// of its own. It ends with exactly one of 290 (every file in place) and 291
// (none of them).
class DownloadStream : public Stream
{
public:
    struct Piece
    {
        int64_t beginUs = 0, endUs = 0;
        std::string path;
        int containerKind = 0;
    };

    DownloadStream(std::shared_ptr<Connection> login, uint32_t channel, bool byFile,
                   std::vector<Piece> pieces, DODivProgressCallback callback,
                   DODivProgressExCallback callbackEx, void *user);
    ~DownloadStream() override;

protected:
    void fillOpen(wire::Writer &w) override;
    void accepted(const wire::Message &reply) override;
    bool handle(wire::Message &message) override;
    void tick(Clock::time_point now) override;
    Clock::time_point nextTick() const override;
    void broken(bool timedOut) override;
    // Writing the files waits for the disk and for the player's writer.
    bool ownThread() const override { return true; }

private:
    // One message of the device; false when it was malformed.
    bool take(wire::Message &message);
    bool pieceData(uint32_t piece, std::string_view frame);
    bool pieceDone(uint32_t piece);
    void fail(const char *why);
    void report(int code, const void *data, int extra);

    const uint32_t m_channel;
    const bool m_byFile;
    std::vector<Piece> m_pieces;
    const DODivProgressCallback m_callback;
    const DODivProgressExCallback m_callbackEx;
    void *const m_user;
    int64_t m_total = 0;
    int64_t m_received = 0;
    int m_percent = -1;
    uint32_t m_current = 0; // the piece being written
    uint32_t m_done = 0;    // pieces complete
    std::unique_ptr<PieceWriter> m_writer;            // the piece being written
    std::vector<std::unique_ptr<PieceWriter>> m_finished; // renamed at the end
    Clock::time_point m_lastData;
    bool m_over = false;
    DODivProgressRecord m_record{};
};

} // namespace dodiv
