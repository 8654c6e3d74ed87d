/*
 * Checks the sizes and headers of received media data before its fields are used, and turns dates
 * into microseconds. frameLength decides what counts as a frame, and isNetFrame and splitNetFrames
 * both rest on it. The field readers and isKeyPicture copy the header without a size check, so
 * they need a frame that has already passed. The views from splitNetFrames point into the caller's
 * buffer.
 */
#include "mediachecks.h"

#include "rodede/rodedeframe.h"

#include <cstring>

namespace dodiv {

namespace {

RODedeFrameHeader headerOf(std::string_view frame)
{
    RODedeFrameHeader h;
    // Copied, not cast, because a frame inside a larger buffer may not be aligned for the header.
    std::memcpy(&h, frame.data(), sizeof h);
    return h;
}

// Length of the frame at the start of data, 0 when none fits.
size_t frameLength(std::string_view data)
{
    if (data.size() < sizeof(RODedeFrameHeader))
        return 0;
    const RODedeFrameHeader h = headerOf(data);
    // A header longer than the struct is accepted, up to 1024 bytes. The lower bound also keeps an
    // accepted length above 0, so 0 can mean failure and splitNetFrames moves on with each frame.
    if (h.magic != RODEDE_FRAME_MAGIC || h.headerSize < sizeof h || h.headerSize > 1024)
        return 0;
    // Added in 64 bits so that a payloadSize near the 32-bit limit cannot wrap to a small length.
    const uint64_t length = uint64_t(h.headerSize) + h.payloadSize;
    if (length > data.size() || (h.type == RODEDE_FRAME_END && h.payloadSize != 0))
        return 0;
    return size_t(length);
}

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Years run from March here, which puts the leap day last: 1970-01-01 becomes year 1969, era
    // 4, doe 135080, and 584388 + 135080 - 719468 gives 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

} // namespace

bool isNetFrame(std::string_view data)
{
    return !data.empty() && frameLength(data) == data.size();
}

std::optional<std::vector<std::string_view>> splitNetFrames(std::string_view data)
{
    std::vector<std::string_view> frames;
    while (!data.empty()) {
        const size_t length = frameLength(data);
        // One bad frame discards the whole result, while an empty buffer gives an empty list.
        if (length == 0)
            return std::nullopt;
        frames.push_back(data.substr(0, length));
        data.remove_prefix(length);
    }
    return frames;
}

bool isKeyPicture(std::string_view frame)
{
    const RODedeFrameHeader h = headerOf(frame);
    if (h.type != RODEDE_FRAME_VIDEO_H264 || !(h.flags & RODEDE_FRAME_FLAG_KEY))
        return false;
    const std::string_view payload = frame.substr(h.headerSize, h.payloadSize);
    constexpr unsigned Sps = 1u << 7, Pps = 1u << 8, Idr = 1u << 5;
    unsigned seen = 0;
    // Each NAL unit follows a 00 00 01 start code (a four-byte one ends in
    // the same three); its first byte has the forbidden bit clear.
    for (size_t i = 0; i + 3 < payload.size(); ++i) {
        if (payload[i] != 0 || payload[i + 1] != 0 || payload[i + 2] != 1)
            continue;
        const auto nal = uint8_t(payload[i + 3]);
        if (!(nal & 0x80))
            seen |= 1u << (nal & 0x1f);
        // With ++i the scan resumes at the NAL header byte; a 0x67 there has 7 in its low five
        // bits and sets Sps.
        i += 2;
    }
    return (seen & (Sps | Pps | Idr)) == (Sps | Pps | Idr);
}

uint8_t netFrameType(std::string_view frame)
{
    return headerOf(frame).type;
}

int64_t netFrameTimeUs(std::string_view frame)
{
    return headerOf(frame).timeUs;
}

uint32_t netFrameSequence(std::string_view frame)
{
    return headerOf(frame).sequence;
}

size_t netFramePayloadSize(std::string_view frame)
{
    return headerOf(frame).payloadSize;
}

std::string endOfStreamFrame(uint32_t sequence, int64_t timeUs)
{
    RODedeFrameHeader h;
    // The struct is copied out byte for byte, so padding and unset fields must be zero;
    // payloadSize stays 0, which frameLength demands of an end frame.
    std::memset(&h, 0, sizeof h);
    h.magic = RODEDE_FRAME_MAGIC;
    h.headerSize = sizeof h;
    h.type = RODEDE_FRAME_END;
    h.sequence = sequence;
    h.timeUs = timeUs;
    return std::string(reinterpret_cast<const char *>(&h), sizeof h);
}

std::optional<std::vector<std::string_view>> recordReplyEntries(const wire::Message &reply,
                                                                uint32_t searchKind)
{
    if (reply.kind != wire::RecordReply)
        return std::nullopt;
    const uint16_t tag = searchKind == DODIV_SEARCH_MONTH ? wire::TDay : wire::TRecord;
    const size_t size =
        searchKind == DODIV_SEARCH_MONTH ? sizeof(DODivRecordDay) : sizeof(DODivRecordItem);
    std::vector<std::string_view> entries = reply.all(tag);
    for (std::string_view e : entries) {
        if (e.size() != size)
            return std::nullopt;
    }
    return entries;
}

bool isLogReply(std::string_view block)
{
    if (block.size() < sizeof(DODivLogReply))
        return false;
    const int32_t count = int32_t(wire::readU32(block.data()));
    const int32_t size = int32_t(wire::readU32(block.data() + 4));
    if (count < 0 || size < 16 || size > 65536)
        return false;
    // The subtraction cannot wrap after the first size check. Ten records of 16 bytes need 160
    // after the header, and spare bytes are allowed.
    return uint64_t(count) * uint64_t(size) <= block.size() - sizeof(DODivLogReply);
}

std::optional<int64_t> deviceMicros(const DODivDateTime &t)
{
    static const uint8_t monthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is tested before it indexes monthDays.
    if (t.year < 1970 || t.month < 1 || t.month > 12 || t.day < 1 ||
        t.day > monthDays[t.month - 1] || t.hour > 23 || t.minute > 59 || t.second > 59)
        return std::nullopt;
    const int64_t days = daysFromCivil(t.year, t.month, t.day);
    return ((days * 24 + t.hour) * 60 + t.minute) * int64_t(60000000) +
           int64_t(t.second) * 1000000;
}

} // namespace dodiv
