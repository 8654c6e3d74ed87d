/*
 * Encodes and decodes binary messages: a header with magic, version, flags, kind, sequence number
 * and payload length, then fields made of tag, length and bytes, with numbers in little-endian
 * order. Writer appends fields, and finish() or take() fills in the header. On the receiving side
 * FrameReader collects stream bytes through append(), or room() and commit(), and next() cuts out
 * one message at a time, while decodeDatagram() expects exactly one. Both index the payload with
 * decodeFields(), which the Message lookups rely on. Parameter tables use a packed layout of their
 * own, with fixed-size rows.
 */
#include "wire.h"

#include <algorithm>
#include <cstring>

namespace dodiv::wire {

// Works byte by byte, so the pointer needs no alignment and the host's byte order does not matter:
// 10 27 00 00 in hex reads as 10000.
uint32_t readU32(const void *p)
{
    const auto *b = static_cast<const uint8_t *>(p);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

void writeU32(void *p, uint32_t v)
{
    auto *b = static_cast<uint8_t *>(p);
    b[0] = uint8_t(v);
    b[1] = uint8_t(v >> 8);
    b[2] = uint8_t(v >> 16);
    b[3] = uint8_t(v >> 24);
}

int64_t readI64(const void *p)
{
    const auto *b = static_cast<const uint8_t *>(p);
    return int64_t(uint64_t(readU32(b)) | uint64_t(readU32(b + 4)) << 32);
}

// Goes through uint64_t so that the shift is done on an unsigned value; -1 becomes eight 0xff
// bytes and readI64() gives -1 back.
void writeI64(void *p, int64_t v)
{
    auto *b = static_cast<uint8_t *>(p);
    writeU32(b, uint32_t(uint64_t(v)));
    writeU32(b + 4, uint32_t(uint64_t(v) >> 32));
}

uint16_t replyKindOf(uint16_t requestKind)
{
    switch (requestKind) {
    case ParamQuery:
        return ParamReply;
    case RecordQuery:
        return RecordReply;
    case LogQuery:
        return LogReply;
    case StreamOpen:
        return StreamReply;
    // A request kind without its own case is answered by Result, so a new kind with a special
    // reply needs a case here.
    default:
        return Result;
    }
}

static uint16_t readU16(const void *p)
{
    const auto *b = static_cast<const uint8_t *>(p);
    return uint16_t(b[0] | b[1] << 8);
}

static void appendU16(std::string &s, uint16_t v)
{
    s.push_back(char(v & 0xff));
    s.push_back(char(v >> 8));
}

static void appendU32(std::string &s, uint32_t v)
{
    char b[4];
    writeU32(b, v);
    s.append(b, 4);
}

// The first field with the tag wins; repeated tags are reached through all(). The pointer holds
// until the fields are decoded again.
const Field *Message::find(uint16_t tag) const
{
    for (const Field &f : m_fields) {
        if (f.tag == tag)
            return &f;
    }
    return nullptr;
}

std::optional<uint32_t> Message::u32(uint16_t tag) const
{
    const Field *f = find(tag);
    // The size must match exactly, so a field of the wrong length looks the same to the caller as
    // a missing one.
    if (!f || f->length != 4)
        return std::nullopt;
    return readU32(m_payload.data() + f->offset);
}

std::optional<int64_t> Message::i64(uint16_t tag) const
{
    const Field *f = find(tag);
    if (!f || f->length != 8)
        return std::nullopt;
    return readI64(m_payload.data() + f->offset);
}

// A missing field and an empty one both give an empty view. The view points into m_payload and
// must not outlive the message or its next decoding.
std::string_view Message::bytes(uint16_t tag) const
{
    const Field *f = find(tag);
    if (!f)
        return {};
    return std::string_view(m_payload.data() + f->offset, f->length);
}

std::vector<std::string_view> Message::all(uint16_t tag) const
{
    std::vector<std::string_view> out;
    for (const Field &f : m_fields) {
        if (f.tag == tag)
            out.emplace_back(m_payload.data() + f.offset, f.length);
    }
    return out;
}

Writer &Writer::u32(uint16_t tag, uint32_t value)
{
    char b[4];
    writeU32(b, value);
    return bytes(tag, b, 4);
}

Writer &Writer::i64(uint16_t tag, int64_t value)
{
    char b[8];
    writeI64(b, value);
    return bytes(tag, b, 8);
}

Writer &Writer::bytes(uint16_t tag, const void *data, size_t length)
{
    return bytes(tag, data, length, nullptr, 0);
}

// Writes head and tail as one field, which saves the caller joining them first. The stored length
// is their sum.
Writer &Writer::bytes(uint16_t tag, const void *head, size_t headLength, const void *tail,
                      size_t tailLength)
{
    const size_t length = headLength + tailLength;
    const size_t payload = m_frame.size() - HeaderSize;
    // The flag sticks: once a field does not fit, later ones are ignored too, and finish() and
    // take() return an empty string rather than a frame with a field left out.
    if (m_tooLarge || length > MaxPayload || payload + FieldHeaderSize + length > MaxPayload) {
        m_tooLarge = true;
        return *this;
    }
    m_frame.reserve(m_frame.size() + FieldHeaderSize + length);
    appendU16(m_frame, tag);
    appendU32(m_frame, uint32_t(length));
    // An empty part may come with a null pointer, as the tail does from the shorter overload, so
    // it is not touched.
    if (headLength)
        m_frame.append(static_cast<const char *>(head), headLength);
    if (tailLength)
        m_frame.append(static_cast<const char *>(tail), tailLength);
    return *this;
}

void Writer::writeHeader(char *at) const
{
    writeU32(at, Magic);
    at[4] = char(Version);
    at[5] = 0; // flags
    at[6] = char(m_kind & 0xff);
    at[7] = char(m_kind >> 8);
    writeU32(at + 8, m_seq);
    // Counts the payload only. A single u32 field gives 2 + 4 + 4 = 10: tag, length and value.
    writeU32(at + 12, uint32_t(m_frame.size() - HeaderSize));
}

std::string Writer::finish() const
{
    if (m_tooLarge)
        return {};
    // The header goes into a copy, so the writer can take more fields and be finished again.
    std::string frame = m_frame;
    writeHeader(frame.data());
    return frame;
}

std::string Writer::take()
{
    if (m_tooLarge)
        return {};
    writeHeader(m_frame.data());
    // Gives the buffer away without a copy. The writer must not be used afterwards, as the space
    // for the header has gone with it.
    return std::move(m_frame);
}

bool Message::decodeFields()
{
    m_fields.clear();
    size_t pos = 0;
    const size_t size = m_payload.size();
    while (pos < size) {
        // Bounds are checked against size - pos, which cannot wrap because pos never passes size;
        // pos + length might.
        if (size - pos < FieldHeaderSize || m_fields.size() >= MaxFields)
            return false;
        const uint16_t tag = readU16(m_payload.data() + pos);
        const uint32_t length = readU32(m_payload.data() + pos + 2);
        pos += FieldHeaderSize;
        if (length > size - pos)
            return false;
        // Fields hold offsets, not pointers, so they stay right when the message and its payload
        // are copied or moved.
        m_fields.push_back(Field{tag, uint32_t(pos), length});
        pos += length;
    }
    return true;
}

bool decodePayload(std::string payload, Message *out)
{
    out->m_payload = std::move(payload);
    return out->decodeFields();
}

struct Header
{
    uint8_t version;
    uint8_t flags;
    uint16_t kind;
    uint32_t seq;
    uint32_t length;
};

// Needs HeaderSize readable bytes at p. Returns null for a good header, otherwise the reason as a
// literal that m_error can keep.
static const char *parseHeader(const uint8_t *p, Header *h)
{
    if (readU32(p) != Magic)
        return "bad magic";
    h->version = p[4];
    h->flags = p[5];
    h->kind = readU16(p + 6);
    h->seq = readU32(p + 8);
    h->length = readU32(p + 12);
    if (h->version != Version)
        return "unknown frame version";
    // Refused before next() waits for the body, so a huge length cannot make the reader collect
    // data for it.
    if (h->length > MaxPayload)
        return "payload too long";
    return nullptr;
}

// Makes room for wanted bytes after m_end, keeping m_pos <= m_end <= the buffer's size. With 4096
// bytes, m_pos 0, m_end 4000 and 200 wanted, only 96 are free, so the buffer grows to max(4200,
// 8192) = 8192.
void FrameReader::compact(size_t wanted)
{
    if (m_pos == m_end) {
        m_pos = m_end = 0;
    } else if (m_pos > 65536 || (m_pos > 0 && m_buffer.size() - m_end < wanted)) {
        // Drop what was consumed before growing, so a long session does not
        // keep every byte it ever read.
        std::memmove(m_buffer.data(), m_buffer.data() + m_pos, m_end - m_pos);
        m_end -= m_pos;
        m_pos = 0;
    }
    if (m_buffer.size() - m_end < wanted)
        m_buffer.resize(std::max(m_end + wanted, m_buffer.size() * 2));
}

void FrameReader::append(const void *data, size_t length)
{
    if (!length)
        return;
    compact(length);
    std::memcpy(m_buffer.data() + m_end, data, length);
    m_end += length;
}

// May offer more than min. The pointer holds only until the next room() or append(), which can
// move or resize the buffer; commit() then says how much was filled.
FrameReader::Room FrameReader::room(size_t min)
{
    compact(min);
    return Room{m_buffer.data() + m_end, m_buffer.size() - m_end};
}

void FrameReader::commit(size_t length)
{
    m_end += std::min(length, m_buffer.size() - m_end);
}

FrameReader::Result FrameReader::next(Message *out)
{
    const size_t avail = m_end - m_pos;
    if (avail < HeaderSize)
        return NeedMore;
    Header h{};
    const auto *p = reinterpret_cast<const uint8_t *>(m_buffer.data() + m_pos);
    if (const char *err = parseHeader(p, &h)) {
        m_error = err;
        return Bad;
    }
    // Nothing has been consumed yet, so the next call parses the same header again once more bytes
    // are in.
    if (avail - HeaderSize < h.length)
        return NeedMore;
    // The payload is copied out, so the message stays valid when compact() later moves the buffer.
    out->m_payload.assign(m_buffer.data() + m_pos + HeaderSize, h.length);
    m_pos += HeaderSize + h.length;
    if (!out->decodeFields()) {
        m_error = "malformed fields";
        return Bad;
    }
    out->kind = h.kind;
    out->seq = h.seq;
    out->flags = h.flags;
    return Ok;
}

bool decodeDatagram(const void *data, size_t length, Message *out)
{
    if (length < HeaderSize)
        return false;
    Header h{};
    const auto *p = static_cast<const uint8_t *>(data);
    // The length must match exactly: a datagram cut short or with bytes after the payload is
    // refused.
    if (parseHeader(p, &h) || h.length != length - HeaderSize)
        return false;
    if (!decodePayload(std::string(reinterpret_cast<const char *>(p) + HeaderSize, h.length), out))
        return false;
    out->kind = h.kind;
    out->seq = h.seq;
    out->flags = h.flags;
    return true;
}

std::string encodeParamTable(const std::vector<ParamDescriptor> &table)
{
    std::string out;
    out.reserve(table.size() * ParamDescriptorSize);
    // Each row takes 4 * 4 + 1 + 1 + 2 = 20 bytes, and decodeParamTable() reads at the same
    // offsets, so both must change together with ParamDescriptorSize.
    for (const ParamDescriptor &d : table) {
        appendU32(out, d.id);
        appendU32(out, d.headSize);
        appendU32(out, d.altHeadSize);
        appendU32(out, d.elementSize);
        out.push_back(char(d.countRule));
        out.push_back(char(d.flags));
        appendU16(out, d.selectorOffset);
    }
    return out;
}

bool decodeParamTable(std::string_view data, std::vector<ParamDescriptor> *out)
{
    out->clear();
    // A partial row rejects the whole table, leaving *out empty; empty data is a valid table
    // without rows.
    if (data.size() % ParamDescriptorSize != 0)
        return false;
    for (size_t pos = 0; pos < data.size(); pos += ParamDescriptorSize) {
        const char *p = data.data() + pos;
        ParamDescriptor d;
        d.id = readU32(p);
        d.headSize = readU32(p + 4);
        d.altHeadSize = readU32(p + 8);
        d.elementSize = readU32(p + 12);
        d.countRule = uint8_t(p[16]);
        d.flags = uint8_t(p[17]);
        d.selectorOffset = readU16(p + 18);
        out->push_back(d);
    }
    return true;
}

} // namespace dodiv::wire
