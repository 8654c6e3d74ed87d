#pragma once

// Test media shared by tests, benchmarks and the device emulator: an H.264
// picture loop per channel and resolution, encoded once with libx264 and then
// replayed with fresh time stamps at no cost, and a G.711 tone.

#include "rodede/rodedeframe.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace testmedia {

enum class Resolution { CIF, D1, HD720, HD1080 };

struct Size
{
    int width = 0;
    int height = 0;
};

Size sizeOf(Resolution resolution);

// The colour that fills the background of a channel's pictures (8-bit RGB),
// so that a test can tell from a rendered picture which channel it shows.
struct Rgb
{
    int r = 0, g = 0, b = 0;
};
Rgb channelColour(int channel);
// Channels with the same colour; channelColour repeats after this many.
inline constexpr int ColourCount = 8;

struct EncodedFrame
{
    std::vector<uint8_t> data; // Annex B access unit
    bool key = false;
};

// A short loop of encoded pictures: a background in the channel's colour, a
// white bar moving across, the channel number and the loop's own time stamp.
// Every GOP starts with an IDR carrying SPS and PPS and no picture refers
// across a GOP, so the loop can restart at any key frame.
class VideoLoop
{
public:
    // Encoded on first use for each combination and cached for the process.
    static std::shared_ptr<const VideoLoop> get(Resolution resolution, int channel, int fps = 25,
                                                int frameCount = 50, int gop = 25);
    // The loop of the channel's colour without the channel number, shared by
    // every channel of that colour: a device with many channels encodes
    // ColourCount loops per resolution instead of one per channel.
    static std::shared_ptr<const VideoLoop> ofColour(Resolution resolution, int channel);

    int width() const { return m_width; }
    int height() const { return m_height; }
    int fps() const { return m_fps; }
    int gop() const { return m_gop; }
    int channel() const { return m_channel; }
    const std::vector<EncodedFrame> &frames() const { return m_frames; }
    int64_t frameDurationUs() const { return 1000000 / m_fps; }

    // Builds a loop without the cache (throws std::runtime_error when the
    // encoder is missing).
    VideoLoop(Resolution resolution, int channel, int fps, int frameCount, int gop,
              bool numbered = true);

private:
    static std::shared_ptr<const VideoLoop> cached(Resolution resolution, int channel, int fps,
                                                   int frameCount, int gop, bool numbered);

    int m_width = 0, m_height = 0, m_fps = 25, m_gop = 25, m_channel = 0;
    std::vector<EncodedFrame> m_frames;
};

// Replays a loop as an endless stream of network frames (the player's frame
// header followed by the access unit), numbered and stamped from startUs on.
class StreamReplayer
{
public:
    StreamReplayer(std::shared_ptr<const VideoLoop> loop, int64_t startUs);

    // The next frame with header; flags mark key frames.
    std::vector<uint8_t> next();
    // The bare access unit of the next frame, without header, and its time.
    const EncodedFrame &peek() const;
    int64_t nextTimeUs() const { return m_nextUs; }
    uint32_t sequence() const { return m_sequence; }
    void markNextSnapshot() { m_snapshotNext = true; }

private:
    std::shared_ptr<const VideoLoop> m_loop;
    size_t m_index = 0;
    int64_t m_nextUs = 0;
    uint32_t m_sequence = 0;
    bool m_snapshotNext = false;
};

// A network frame's header for a payload of size bytes.
RODedeFrameHeader netFrameHeader(uint8_t type, uint8_t flags, uint32_t sequence, int64_t timeUs,
                                 size_t size, int width = 0, int height = 0);

// Network frame header and payload in one buffer.
std::vector<uint8_t> makeNetFrame(uint8_t type, uint8_t flags, uint32_t sequence, int64_t timeUs,
                                  const uint8_t *payload, size_t size, int width = 0,
                                  int height = 0);

// A sine tone as G.711 (mu-law unless alaw), 8000 Hz mono.
std::vector<uint8_t> g711Tone(int frequencyHz, int durationMs, bool alaw = false,
                              double amplitude = 0.5);

} // namespace testmedia
