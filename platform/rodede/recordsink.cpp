#include "rodede/recordsink.h"

#include "rodede/bytebudget.h"
#include "rodede/rodede.h"

#include <utility>

namespace rodede {

namespace {
// A stream whose key frames are further apart than this is written as it
// comes; its switches then start the next file at the next key frame.
constexpr size_t kMaxHeldBytes = 32u << 20;
constexpr size_t kMaxHeldPackets = 1500;
// Buffers kept for the next group after a larger one (a long group, a burst
// of large frames) are given back.
constexpr size_t kKeptHeldBytes = 4u << 20;

bool isKeyFrame(const MediaPacket &packet)
{
    return packet.isVideo() && packet.key;
}
} // namespace

void RecordSink::flushHeld()
{
    if (m_recorder && m_heldCount > 0)
        m_recorder->writeGroup(m_held.data(), m_heldCount);
    ByteBudget::global().release(m_heldBytes);
    if (m_heldBytes > kKeptHeldBytes)
        std::vector<MediaPacket>().swap(m_held);
    else if (m_held.size() > m_heldCount)
        // The slots past this group kept the buffers of a longer group
        // before it; kept on, a record would hold its longest group's
        // frames for as long as it runs, outside the budget.
        m_held.resize(m_heldCount);
    m_heldCount = 0;
    m_heldBytes = 0;
}

void RecordSink::hold(const MediaPacket &packet, MediaPacket *giver)
{
    if (m_heldCount == m_held.size())
        m_held.emplace_back();
    MediaPacket &slot = m_held[m_heldCount];
    m_heldBytes += packet.data.size();
    ++m_heldCount;
    if (!giver) {
        // A copy into a kept packet refills its buffer when that is large
        // enough.
        slot = packet;
        return;
    }
    slot.data.swap(giver->data);
    slot.timeUs = packet.timeUs;
    slot.type = packet.type;
    slot.key = packet.key;
    slot.snapshot = packet.snapshot;
}

int RecordSink::start(const char *path, const char *picturePath, int containerKind)
{
    if (!path || !*path)
        return RODEDE_FAIL;
    std::lock_guard lock(m_mutex);
    if (m_recorder)
        return RODEDE_FAIL; // one record at a time; switch files to continue
    m_recorder = Recorder::create(path, containerKind);
    if (!m_recorder)
        return RODEDE_FAIL;
    m_picturePath = picturePath ? picturePath : "";
    return RODEDE_OK;
}

int RecordSink::stop(int64_t *firstUs, int64_t *lastUs)
{
    std::unique_ptr<Recorder> r;
    {
        std::lock_guard lock(m_mutex);
        flushHeld();
        std::vector<MediaPacket>().swap(m_held); // nothing to hold until the next record
        r = std::move(m_recorder);
        m_picturePath.clear();
    }
    if (!r)
        return RODEDE_FAIL;
    const bool ok = r->close();
    if (firstUs)
        *firstUs = r->firstUs();
    if (lastUs)
        *lastUs = r->lastUs();
    return ok ? RODEDE_OK : RODEDE_FAIL;
}

std::unique_ptr<Recorder> RecordSink::openNextFile(const char *path, int containerKind)
{
    if (!path || !*path)
        return nullptr;
    {
        // Creating the next file empties it: nothing to switch must not cost
        // the file at that path.
        std::lock_guard lock(m_mutex);
        if (!m_recorder)
            return nullptr;
    }
    return Recorder::create(path, containerKind);
}

int RecordSink::switchTo(const char *path, int containerKind)
{
    auto next = openNextFile(path, containerKind);
    if (!next)
        return RODEDE_FAIL;
    std::unique_ptr<Recorder> old;
    {
        std::lock_guard lock(m_mutex);
        if (!m_recorder)
            return RODEDE_FAIL;
        flushHeld();
        old = std::move(m_recorder);
        m_recorder = std::move(next);
    }
    // The new file records either way; the caller must still learn that
    // the old one may be unusable.
    return old->close() ? RODEDE_OK : RODEDE_FAIL;
}

int RecordSink::switchAtKey(const char *path, const char *picturePath, int containerKind,
                            int64_t *firstUs, int64_t *lastUs)
{
    auto next = openNextFile(path, containerKind);
    if (!next)
        return RODEDE_FAIL;
    std::unique_ptr<Recorder> old;
    {
        std::lock_guard lock(m_mutex);
        if (!m_recorder)
            return RODEDE_FAIL;
        // The held group stays held and goes to the next file with the rest
        // of its frames: written at once, the frames after it would go
        // straight to the file, and a second switch before the next key
        // frame would find nothing to open the file after it with.
        if (m_heldCount == 0 || !isKeyFrame(m_held.front()))
            flushHeld();
        old = std::move(m_recorder);
        m_recorder = std::move(next);
        m_picturePath = picturePath ? picturePath : "";
    }
    // The old file's span is what it holds, even when finishing it failed:
    // its frames are on disk and the reader of the index needs the span.
    old->close();
    if (firstUs)
        *firstUs = old->firstUs();
    if (lastUs)
        *lastUs = old->lastUs();
    return RODEDE_OK;
}

RecordSink::~RecordSink()
{
    ByteBudget::global().release(m_heldBytes);
}

void RecordSink::write(const MediaPacket &packet)
{
    put(packet, nullptr);
}

void RecordSink::writeTaking(MediaPacket &packet)
{
    put(packet, &packet);
}

void RecordSink::put(const MediaPacket &packet, MediaPacket *giver)
{
    std::lock_guard lock(m_mutex);
    if (!m_recorder)
        return;
    if (isKeyFrame(packet))
        flushHeld();
    else if (m_heldCount == 0) {
        // Nothing since a key frame to keep together with.
        m_recorder->write(packet);
        return;
    }
    if (!ByteBudget::global().charge(packet.data.size())) {
        // Past the player's budget the group goes to the file as it comes,
        // as for a stream whose key frames are far apart: no frame is lost,
        // only the next switch waits for a key frame.
        flushHeld();
        m_recorder->write(packet);
        return;
    }
    hold(packet, giver);
    if (m_heldBytes > kMaxHeldBytes || m_heldCount > kMaxHeldPackets)
        flushHeld();
}

size_t RecordSink::keptBytes()
{
    std::lock_guard lock(m_mutex);
    size_t bytes = 0;
    for (const MediaPacket &p : m_held)
        bytes += p.data.capacity();
    return bytes;
}

bool RecordSink::wantsPicture()
{
    std::lock_guard lock(m_mutex);
    return !m_picturePath.empty();
}

std::string RecordSink::takePicturePath()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_picturePath, {});
}

void RecordSink::close()
{
    std::lock_guard lock(m_mutex);
    flushHeld();
    if (m_recorder)
        m_recorder->close();
    m_recorder.reset();
}

} // namespace rodede
