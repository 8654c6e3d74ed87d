#pragma once

// Framing of the second family's device protocol (docs/protocol.md, second
// section), shared by the command library and the device emulator. Plain C++
// without Qt, so the library needs no event loop and the codec can be fuzzed
// alone.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace napi::wire {

constexpr uint32_t Magic = 0x4a4e434f; // "OCNJ" in stream order
constexpr uint8_t Version = 1;
constexpr size_t HeaderSize = 16;
// Largest payload either side accepts; a bigger length ends the connection.
constexpr uint32_t MaxPayload = 4u << 20;
// Media payloads start with the stream id and the channel (two u32).
constexpr size_t MediaPrefixSize = 8;

enum Kind : uint8_t {
    Hello = 1,      // device -> library: {"NONCE": hex, "VERSION": 1}
    Login = 2,      // library -> device: {"USER", "CNONCE": hex, "PROOF": hex}
    LoginReply = 3, // device -> library: {"STATUS": 0 or a refusal code}
    Command = 4,    // library -> device, with its sequence: {"KEY", "PARAM"}
    Reply = 5,      // device -> library, the command's sequence: {"STATUS", "RESPONSE" or "TEXT"}
    Notice = 6,     // device -> library: {"STREAM", "TYPE", "KEY", "PARAM"}
    Media = 7,      // either way: stream id, channel, one "RDNF" frame
    Ping = 8,
    Pong = 9,
    Control = 10 // library -> device, no reply: {"STREAM", "HOLD": true or false}
};

struct Frame
{
    uint8_t kind = 0;
    uint32_t seq = 0;
    std::string payload;
};

std::string encode(uint8_t kind, uint32_t seq, std::string_view payload);
std::string encodeMedia(uint32_t stream, uint32_t channel, std::string_view frame);
// Splits a media payload; false when it is too short.
bool decodeMedia(std::string_view payload, uint32_t *stream, uint32_t *channel,
                 std::string_view *frame);

// Reassembles frames from a byte stream. After Bad the stream cannot be
// resynchronised and the connection is to be closed.
class FrameReader
{
public:
    enum Result { NeedMore, Ok, Bad };

    void append(const void *data, size_t length);
    Result next(Frame *out);
    const char *error() const { return m_error; }

private:
    std::string m_buffer;
    size_t m_pos = 0;
    const char *m_error = "";
};

std::string toHex(std::string_view bytes);
// Empty for text that is not an even number of hex digits.
std::string fromHex(std::string_view hex);

} // namespace napi::wire
