#include "rodede/inputqueue.h"

#include "rodede/bytebudget.h"
#include "rodede/rodedetest.h"

#include "rodede/rodede.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace rodede {

std::atomic<uint64_t> g_overloadGeneration{0};

namespace {

constexpr size_t kLiveMaxFrames = 100;
constexpr size_t kPlaybackMaxFrames = 200;
constexpr size_t kMaxQueueBytes = 24u << 20;
// Enough for the frames between two takes of a steady stream; a burst
// beyond them allocates as before.
constexpr size_t kMaxSpares = 4;
// A buffer grown by one huge frame is not kept for the small ones after it.
constexpr size_t kMaxSpareCapacity = 2u << 20;
constexpr int64_t kOverBudgetLogUs = 60'000'000;
// How long a live buffer must stay full before the overload is reported: a
// machine busy for a moment (a page opening, a burst of other work) fills
// buffers that drain again, and the answer to the report is to give the
// stream up.
constexpr int64_t kOverloadHoldUs = 5'000'000;

// The budget counts the bytes of the frames, not the capacity of their
// buffers: a spare carries a frame only when it is at most about twice as
// large, so that a key frame's buffer does not go on carrying small frames
// and a deep queue end up with a key frame's buffer for every frame.
bool fitsSpare(size_t capacity, size_t size)
{
    return capacity >= size && capacity <= 2 * size + 4096;
}

} // namespace

InputQueue::InputQueue(int kind, std::function<void()> wake) : m_kind(kind), m_wake(std::move(wake))
{}

InputQueue::~InputQueue()
{
    std::lock_guard lock(m_mutex);
    releaseBytes(m_bytes);
}

void InputQueue::releaseBytes(size_t bytes)
{
    bytes = std::min(bytes, m_bytes);
    m_bytes -= bytes;
    ByteBudget::global().release(bytes);
}

bool InputQueue::skipOverBudget(const MediaPacket &p, uint64_t *toLog)
{
    const bool startsGroup = p.isVideo() && p.key;
    if (startsGroup)
        m_skipToKey = false;
    if (!(m_skipToKey && p.isVideo()) && ByteBudget::global().charge(p.data.size()))
        return false;
    if (p.isVideo())
        m_skipToKey = true;
    ++framesOverBudget;
    ++m_overBudgetUnlogged;
    const int64_t now = monotonicUs();
    if (m_overBudgetLoggedUs == INT64_MIN || now - m_overBudgetLoggedUs >= kOverBudgetLogUs) {
        m_overBudgetLoggedUs = now;
        *toLog = std::exchange(m_overBudgetUnlogged, 0);
    }
    return true;
}

int InputQueue::input(int port, const uint8_t *data, int length)
{
    if (!data || length <= 0)
        return RODEDE_E_BADFRAME;
    if (m_kind != RODEDE_KIND_LIVE && m_kind != RODEDE_KIND_PLAYBACK && m_kind != RODEDE_KIND_TALK)
        return RODEDE_FAIL;
    int result = RODEDE_OK;
    int offset = 0;
    bool queued = false;
    // A reader waits only on an empty queue: frames added behind others
    // need no wake-up call, and a steady stream gets one per frame at most.
    bool wasEmpty = false;
    uint64_t overBudgetToLog = 0;
    while (offset < length) {
        RODedeFrameHeader h;
        if (length - offset < int(sizeof h)) {
            result = RODEDE_E_BADFRAME;
            break;
        }
        std::memcpy(&h, data + offset, sizeof h);
        if (h.magic != RODEDE_FRAME_MAGIC || h.headerSize < sizeof h ||
            int64_t(h.headerSize) + h.payloadSize > int64_t(length - offset)) {
            result = RODEDE_E_BADFRAME;
            break;
        }
        const uint8_t *payload = data + offset + h.headerSize;
        offset += int(h.headerSize + h.payloadSize);
        if (h.type == RODEDE_FRAME_END) {
            std::lock_guard lock(m_mutex);
            wasEmpty |= m_items.empty();
            m_items.push_back({Taken::End, MediaPacket{{}, h.timeUs, PacketType(0), false, false}});
            queued = true;
            continue;
        }
        if (h.type != RODEDE_FRAME_VIDEO_H264 && h.type != RODEDE_FRAME_AUDIO_PCMU &&
            h.type != RODEDE_FRAME_AUDIO_PCMA)
            continue; // a later kind of frame: not ours to read
        if (h.payloadSize > kMaxFramePayload) {
            // Larger than the buffer could ever hold: "full" would have the
            // network side offer it again for ever.
            qCDebug(lcRodede, "port %d: a frame of %u bytes is dropped", port, h.payloadSize);
            result = RODEDE_E_BADFRAME;
            break;
        }
        if (h.payloadSize == 0) {
            qCDebug(lcRodede, "port %d: an empty frame is left out", port);
            continue;
        }
        MediaPacket p;
        p.type = PacketType(h.type);
        p.timeUs = h.timeUs;
        p.key = (h.flags & RODEDE_FRAME_FLAG_KEY) != 0;
        p.snapshot = (h.flags & RODEDE_FRAME_FLAG_SNAPSHOT) != 0;
        p.data = spareBuffer(h.payloadSize);
        if (p.data.capacity() < h.payloadSize) {
            // With room for a frame of its kind a little larger, so the
            // next one can take it again.
            p.data.reserve(size_t(h.payloadSize) + h.payloadSize / 4);
        }
        p.data.assign(payload, payload + h.payloadSize);
        if (p.isVideo() && h.width && h.height)
            m_announcedArea = int(h.width) * h.height;
        ++framesIn;
        std::lock_guard lock(m_mutex);
        if (m_closed) {
            result = RODEDE_E_NOINSTANCE;
            break;
        }
        const size_t maxFrames =
            m_kind == RODEDE_KIND_PLAYBACK ? kPlaybackMaxFrames : kLiveMaxFrames;
        if (m_items.size() >= maxFrames || m_bytes + p.data.size() > kMaxQueueBytes) {
            ++framesDropped;
            m_reportedFull = true;
            result = RODEDE_E_FULL;
            if (m_kind != RODEDE_KIND_LIVE)
                break;
            const int64_t now = monotonicUs();
            if (m_fullSinceUs == INT64_MIN)
                m_fullSinceUs = now;
            if (now - m_fullSinceUs >= kOverloadHoldUs &&
                m_overloadGeneration != g_overloadGeneration.load()) {
                m_overloadGeneration = g_overloadGeneration.load();
                // Ahead of the frames: reported at once, on the instance's thread.
                wasEmpty |= m_items.empty();
                m_items.push_front({Taken::Overload, {}});
                queued = true;
            }
            break;
        }
        if (m_kind == RODEDE_KIND_PLAYBACK) {
            // A playback stream is paced by its reader: "full" holds it
            // back without a loss, and the first frame of an empty queue is
            // always taken so that it cannot stall behind other streams.
            if (m_items.empty()) {
                ByteBudget::global().forceCharge(p.data.size());
            } else if (!ByteBudget::global().charge(p.data.size())) {
                ++framesDropped;
                m_reportedFull = true;
                result = RODEDE_E_FULL;
                break;
            }
        } else if (skipOverBudget(p, &overBudgetToLog)) {
            continue;
        }
        // Drained to half: the decoding keeps up again.
        if (m_items.size() < maxFrames / 2)
            m_fullSinceUs = INT64_MIN;
        if (p.isVideo())
            m_receivedUs = p.timeUs;
        m_bytes += p.data.size();
        wasEmpty |= m_items.empty();
        m_items.push_back({Taken::Frame, std::move(p)});
        queued = true;
    }
    if (overBudgetToLog)
        qCWarning(lcRodede,
                  "port %d: %llu frames dropped up to a key frame, the player's memory budget "
                  "of %lld bytes being used up",
                  port, static_cast<unsigned long long>(overBudgetToLog),
                  static_cast<long long>(ByteBudget::global().limit()));
    if (queued) {
        if (wasEmpty)
            m_cv.notify_all();
        if (m_wake)
            m_wake();
    }
    return result;
}

std::vector<uint8_t> InputQueue::spareBuffer(size_t size)
{
    std::lock_guard lock(m_mutex);
    // The smallest that holds the frame: the large buffer of a key frame
    // stays for the next key frame, instead of each key frame growing a
    // buffer of the small frames between them and freeing the other.
    auto best = m_spares.end();
    for (auto it = m_spares.begin(); it != m_spares.end(); ++it)
        if (it->capacity() >= size && (best == m_spares.end() || it->capacity() < best->capacity()))
            best = it;
    if (best == m_spares.end() || !fitsSpare(best->capacity(), size))
        return {};
    std::vector<uint8_t> buffer = std::move(*best);
    m_spares.erase(best);
    return buffer;
}

void InputQueue::handOut(Item &item, MediaPacket *packet)
{
    // The reader is done with the packet it held when it takes the next one.
    std::vector<uint8_t> &used = packet->data;
    if (used.capacity() > 0 && used.capacity() <= kMaxSpareCapacity &&
        m_spares.size() < kMaxSpares) {
        used.clear();
        m_spares.push_back(std::move(used));
    }
    *packet = std::move(item.packet);
}

bool InputQueue::pop(Item *item)
{
    if (m_items.empty())
        return false;
    *item = std::move(m_items.front());
    m_items.pop_front();
    releaseBytes(item->packet.data.size());
    return true;
}

InputQueue::Taken InputQueue::waitTake(MediaPacket *packet)
{
    std::unique_lock lock(m_mutex);
    Item item;
    m_cv.wait(lock, [&] { return m_closed || pop(&item); });
    if (m_closed)
        return Taken::Closed;
    handOut(item, packet);
    return item.kind;
}

bool InputQueue::takeFrame(MediaPacket *packet, bool *needData)
{
    *needData = false;
    std::lock_guard lock(m_mutex);
    Item item;
    if (!pop(&item))
        return false;
    if (item.kind == Taken::End)
        m_endTaken = true;
    if (item.kind != Taken::Frame)
        return false;
    handOut(item, packet);
    if (m_reportedFull && m_items.size() < kPlaybackMaxFrames / 4) {
        m_reportedFull = false;
        *needData = true;
    }
    return true;
}

bool InputQueue::ended()
{
    std::lock_guard lock(m_mutex);
    return m_endTaken && m_items.empty();
}

void InputQueue::clear()
{
    std::lock_guard lock(m_mutex);
    m_items.clear();
    releaseBytes(m_bytes);
    m_endTaken = false;
}

void InputQueue::close()
{
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    m_cv.notify_all();
}

} // namespace rodede
