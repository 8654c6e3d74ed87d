/*
 * Builds and parses frames of a 16-byte header and a payload, with every integer least significant
 * byte first whatever the host's order. The header holds magic, version, kind, two zero bytes,
 * sequence and payload length. encodeMedia() puts stream and channel before the media frame and
 * lets encode() wrap the result; decodeMedia() splits such a payload once a FrameReader has
 * unwrapped it. One append() can complete several frames, so next() is to be called until it gives
 * NeedMore.
 */
#include "napiwire.h"

#include <cstring>

namespace napi::wire {

namespace {

void putU32(std::string *out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out->push_back(char((v >> (8 * i)) & 0xff));
}

uint32_t getU32(const char *p)
{
    uint32_t v = 0;
    // The cast to uint8_t keeps a byte of 0x80 or more from being sign-extended over the bytes
    // already gathered.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | uint8_t(p[i]);
    return v;
}

} // namespace

std::string encode(uint8_t kind, uint32_t seq, std::string_view payload)
{
    // An oversized payload gives an empty string, which callers can tell from a frame, as even an
    // empty payload yields 16 bytes.
    if (payload.size() > MaxPayload)
        return {};
    std::string out;
    out.reserve(HeaderSize + payload.size());
    putU32(&out, Magic);
    out.push_back(char(Version));
    out.push_back(char(kind));
    out.push_back(0);
    out.push_back(0);
    putU32(&out, seq);
    putU32(&out, uint32_t(payload.size()));
    out.append(payload);
    return out;
}

std::string encodeMedia(uint32_t stream, uint32_t channel, std::string_view frame)
{
    std::string payload;
    payload.reserve(MediaPrefixSize + frame.size());
    putU32(&payload, stream);
    putU32(&payload, channel);
    payload.append(frame);
    // The prefix counts towards MaxPayload, so the largest frame that fits is 4194304 - 8 =
    // 4194296 bytes.
    return encode(Media, 0, payload);
}

bool decodeMedia(std::string_view payload, uint32_t *stream, uint32_t *channel,
                 std::string_view *frame)
{
    if (payload.size() < MediaPrefixSize)
        return false;
    *stream = getU32(payload.data());
    *channel = getU32(payload.data() + 4);
    *frame = payload.substr(MediaPrefixSize);
    return true;
}

void FrameReader::append(const void *data, size_t length)
{
    // Consumed bytes are dropped once they make up most of the buffer.
    if (m_pos > 0 && m_pos * 2 > m_buffer.size()) {
        m_buffer.erase(0, m_pos);
        m_pos = 0;
    }
    m_buffer.append(static_cast<const char *>(data), length);
}

FrameReader::Result FrameReader::next(Frame *out)
{
    const size_t available = m_buffer.size() - m_pos;
    if (available < HeaderSize)
        return NeedMore;
    const char *p = m_buffer.data() + m_pos;
    if (getU32(p) != Magic) {
        m_error = "bad magic";
        return Bad;
    }
    if (uint8_t(p[4]) != Version) {
        m_error = "unknown frame version";
        return Bad;
    }
    const uint32_t length = getU32(p + 12);
    // Checked before waiting for the payload, so a false length cannot make the buffer grow
    // towards 4 GiB.
    if (length > MaxPayload) {
        m_error = "payload too large";
        return Bad;
    }
    // m_pos stays put, so the next call parses the same header again with more bytes behind it.
    if (available < HeaderSize + length)
        return NeedMore;
    out->kind = uint8_t(p[5]);
    out->seq = getU32(p + 8);
    out->payload.assign(p + HeaderSize, length);
    m_pos += HeaderSize + length;
    return Ok;
}

std::string toHex(std::string_view bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

std::string fromHex(std::string_view hex)
{
    auto value = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    if (hex.size() % 2)
        return {};
    std::string out;
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = value(hex[i]), lo = value(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return {};
        out.push_back(char(hi << 4 | lo));
    }
    return out;
}

} // namespace napi::wire
