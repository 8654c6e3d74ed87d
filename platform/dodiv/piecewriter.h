#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace dodiv {

// Writes the frames of one download piece through a player instance of the
// player library into "<path>.part", renamed into place only when the whole
// download succeeded: one that fails or is stopped leaves no file that looks
// complete.
class PieceWriter
{
public:
    PieceWriter(std::string path, int containerKind);
    ~PieceWriter();
    PieceWriter(const PieceWriter &) = delete;
    PieceWriter &operator=(const PieceWriter &) = delete;

    bool open();
    // Hands one frame over; waits while the player is full. False when the
    // player refused it for good or cancel was set.
    bool write(std::string_view frame, const std::atomic<bool> &cancel);
    // Waits until every frame is written and closes the file.
    bool finish(int timeoutMs, const std::atomic<bool> &cancel);

    // The same without waiting, for a thread that serves others too.
    enum class Offer { Taken, Full, Refused };
    // One try to hand a frame over; Full while the player is full (a frame
    // it cannot read counts as taken: it is left out, as by write).
    Offer offer(std::string_view frame);
    // The end of the data; tookEnd() says when the player wrote it all,
    // and complete() then closes the file.
    void sendEnd();
    bool tookEnd();
    bool complete();
    // Renames a finished file into place.
    bool commit();
    // Closes and removes the partial file.
    void abort();

private:
    static void onMessage(int32_t code, void *user);
    void close();

    const std::string m_path;
    const std::string m_partPath;
    const int m_kind;
    int32_t m_port = 0;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_needData = false;
    bool m_ended = false;
    bool m_recording = false;
    bool m_finished = false;
    bool m_committed = false;
};

} // namespace dodiv
