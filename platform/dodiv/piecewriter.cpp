#include "piecewriter.h"

#include "log.h"

#include "rodede/rodede.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <unistd.h>

namespace dodiv {

namespace {

// The container a path's extension names, else the request's kind: the
// partial file's name has no extension the player library would know.
int containerOf(const std::string &path, int kind)
{
    const auto dot = path.rfind('.');
    const auto slash = path.rfind('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        std::string ext = path.substr(dot + 1);
        for (char &c : ext)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        if (ext == "rf")
            return RODEDE_CONTAINER_RF;
        if (ext == "avi")
            return RODEDE_CONTAINER_AVI;
        if (ext == "mp4")
            return RODEDE_CONTAINER_MP4;
        if (ext == "264")
            return RODEDE_CONTAINER_264;
    }
    return kind == RODEDE_CONTAINER_AVI || kind == RODEDE_CONTAINER_MP4 ||
                   kind == RODEDE_CONTAINER_264
               ? kind
               : RODEDE_CONTAINER_RF;
}

// The fastest play mode: the instance takes the frames about as fast as the
// network brings them, and late pictures are not decoded.
constexpr int32_t FastestMode = RODEDE_MODE_FAST32;

} // namespace

PieceWriter::PieceWriter(std::string path, int containerKind)
    : m_path(std::move(path)), m_partPath(m_path + ".part"),
      m_kind(containerOf(m_path, containerKind))
{
}

PieceWriter::~PieceWriter()
{
    abort();
}

void PieceWriter::onMessage(int32_t code, void *user)
{
    auto *w = static_cast<PieceWriter *>(user);
    std::lock_guard lock(w->m_mutex);
    if (code == RODEDE_MSG_NEED_DATA)
        w->m_needData = true;
    else if (code == RODEDE_MSG_END)
        w->m_ended = true;
    w->m_cv.notify_all();
}

bool PieceWriter::open()
{
    // A playback instance writes every frame it takes, in order, and says
    // when it took the last one; it paces itself by the frames' times, so it
    // runs at its fastest mode.
    m_port = RODedeCreatePlayInstance(RODEDE_KIND_PLAYBACK);
    if (m_port == 0) {
        debugLine("no player instance for a download");
        return false;
    }
    RODedeSetCallbackMessageEx(m_port, &PieceWriter::onMessage, this);
    RODedeLocalRecordBlock block{};
    block.recordPath = m_partPath.c_str();
    block.containerKind = m_kind;
    if (RODedeStartlocalrecordFile(m_port, &block) != RODEDE_OK) {
        debugLine("cannot write a download beside %s", m_path.c_str());
        close();
        return false;
    }
    m_recording = true;
    RODedeStartPlay(m_port);
    RODedeSetPlayMode(m_port, FastestMode, 0);
    return true;
}

bool PieceWriter::write(std::string_view frame, const std::atomic<bool> &cancel)
{
    if (m_port == 0)
        return false;
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            m_needData = false;
        }
        const int32_t r = RODedeInputNetFrame(m_port, frame.data(), int32_t(frame.size()));
        if (r == RODEDE_OK)
            return true;
        if (r != RODEDE_E_FULL)
            return r == RODEDE_E_BADFRAME; // a frame the player cannot read is left out
        // Full: it says when it wants more; look again now and then in case
        // that call was made before this wait began.
        std::unique_lock lock(m_mutex);
        m_cv.wait_for(lock, std::chrono::milliseconds(20), [&] { return m_needData; });
        if (cancel)
            return false;
    }
}

PieceWriter::Offer PieceWriter::offer(std::string_view frame)
{
    if (m_port == 0)
        return Offer::Refused;
    const int32_t r = RODedeInputNetFrame(m_port, frame.data(), int32_t(frame.size()));
    if (r == RODEDE_OK || r == RODEDE_E_BADFRAME)
        return Offer::Taken;
    return r == RODEDE_E_FULL ? Offer::Full : Offer::Refused;
}

void PieceWriter::sendEnd()
{
    if (m_port == 0)
        return;
    RODedeFrameHeader end{};
    end.magic = RODEDE_FRAME_MAGIC;
    end.headerSize = sizeof end;
    end.type = RODEDE_FRAME_END;
    RODedeInputNetFrame(m_port, &end, sizeof end);
}

bool PieceWriter::tookEnd()
{
    std::lock_guard lock(m_mutex);
    return m_ended;
}

bool PieceWriter::finish(int timeoutMs, const std::atomic<bool> &cancel)
{
    if (m_port == 0)
        return false;
    sendEnd();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    {
        std::unique_lock lock(m_mutex);
        while (!m_ended && !cancel && std::chrono::steady_clock::now() < deadline)
            m_cv.wait_for(lock, std::chrono::milliseconds(20));
        if (!m_ended) {
            debugLine("the player did not take the end of a download");
            return false;
        }
    }
    return complete();
}

bool PieceWriter::complete()
{
    if (m_port == 0)
        return false;
    int64_t first = 0, last = 0;
    m_recording = false;
    const bool written = RODedeStoplocalrecord(m_port, &first, &last) == RODEDE_OK;
    close();
    if (!written) {
        debugLine("a download could not be completed at %s", m_path.c_str());
        return false;
    }
    m_finished = true;
    return true;
}

bool PieceWriter::commit()
{
    if (!m_finished || std::rename(m_partPath.c_str(), m_path.c_str()) != 0)
        return false;
    m_committed = true;
    return true;
}

void PieceWriter::close()
{
    if (m_port == 0)
        return;
    if (m_recording) {
        m_recording = false;
        RODedeStoplocalrecord(m_port, nullptr, nullptr);
    }
    // No message callback comes after this.
    RODedeDestroyPlayInstance(m_port);
    m_port = 0;
}

void PieceWriter::abort()
{
    close();
    if (!m_committed)
        ::unlink(m_partPath.c_str());
}

} // namespace dodiv
