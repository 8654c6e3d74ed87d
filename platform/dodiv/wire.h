#pragma once

// Framing and field codec of the device protocol (docs/protocol.md), shared
// by the library and the device emulator. Plain C++ without Qt so the
// library stays free of an event loop and the parser can be fuzzed alone.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dodiv::wire {

constexpr uint32_t Magic = 0x5644434f; // "OCDV" in stream order
constexpr uint8_t Version = 1;
constexpr size_t HeaderSize = 16;
constexpr size_t FieldHeaderSize = 6;
// Largest payload either side accepts; a bigger length ends the connection.
constexpr uint32_t MaxPayload = 8u << 20;
constexpr size_t MaxFields = 1024;

enum Kind : uint16_t {
    Hello = 0x0001,
    Login = 0x0002,
    LoginReply = 0x0003,
    Ping = 0x0004,
    Pong = 0x0005,
    ParamQuery = 0x0010,
    ParamSet = 0x0011,
    ParamReply = 0x0012,
    SimpleCmd = 0x0020,
    RemoteTest = 0x0021,
    Ptz = 0x0022,
    AlarmSubscribe = 0x0023,
    Capture = 0x0024,
    Result = 0x002f,
    PushData = 0x0030,
    PushNotice = 0x0031,
    PushRemoteReply = 0x0032,
    SearchProbe = 0x0040,
    SearchReply = 0x0041,
    NetChallenge = 0x0042,
    NetChallengeReply = 0x0043,
    NetChange = 0x0044,
    NetChangeReply = 0x0045,
    // Media (0x0050 to 0x006f).
    StreamTicket = 0x0050,  // request on a login: a one-time ticket for a stream connection
    StreamOpen = 0x0051,    // first message of a stream connection, in place of Login
    StreamReply = 0x0052,   // answer to StreamOpen
    RecordQuery = 0x0053,   // request on a login: record search
    RecordReply = 0x0054,   // reply to RecordQuery
    MediaData = 0x0055,     // one media frame ("RDNF" header and payload) or upgrade bytes
    StreamNotice = 0x0056,  // device -> library on a stream: a status code
    StreamControl = 0x0057, // library -> device on a stream: hold, resume, seek, speed, end
    LogQuery = 0x005e,      // request on a login: device log
    LogReply = 0x005f,      // reply to LogQuery
    Error = 0x007f
};

// What a stream connection carries (TStreamKind).
enum StreamKind : uint32_t {
    PreviewStream = 1,
    PlaybackStream = 2,
    DownloadStream = 3,
    UpgradeStream = 4,
    TalkStream = 5
};

// Commands of StreamControl (TCommand).
enum StreamCommand : uint32_t {
    Hold = 1,       // send no more media data until Resume
    Resume = 2,     // go on sending
    Seek = 3,       // TTime, TEpoch: continue at the key frame at or before the time
    FastControl = 4, // TValue: 0 every frame, 1 key frames only, 2 every second key frame
    EndOfData = 5   // upgrade: the whole file was sent
};

enum Tag : uint16_t {
    TStatus = 1,        // u32: 0 ok, else a Status value or a login code
    TText = 2,          // text
    TVersionMin = 3,    // u32
    TVersionMax = 4,    // u32
    TNonce = 5,         // bytes (32)
    TUser = 6,          // text
    TProof = 7,         // bytes (32), HMAC-SHA256
    TClientNonce = 8,   // bytes (32)
    TLoginMode = 9,     // u32: strict flag << 8 | login mode
    TInfo = 10,         // bytes: 1232-byte device information
    TParamTable = 11,   // bytes: ParamDescriptor entries
    TParamId = 20,      // u32
    TForm = 21,         // u32: QueryForm
    TCondition = 22,    // bytes: condition block (its first word is its size)
    THeadSize = 23,     // u32
    TElementSize = 24,  // u32
    TElementCount = 25, // u32: most elements wanted; 0 all
    TInput = 26,        // u32
    THead = 27,         // bytes
    TElements = 28,     // bytes: element records one after the other
    TWords = 30,        // bytes: 32-bit words
    TCommand = 31,      // u32
    TData = 32,         // bytes
    TTimeout = 33,      // u32 milliseconds
    TCode = 34,         // u32
    TOn = 35,           // u32
    TChannel = 36,      // u32
    TImage = 37,        // bytes
    TType = 38,         // u32
    TRecord = 40,       // bytes
    TMac = 41,          // text
    TDeviceName = 42,   // text
    TTicket = 50,       // bytes (32)
    TStreamKind = 51,   // u32: StreamKind
    TStreamType = 52,   // u32: 0 main, 1 sub, 2 third, 4 zero channel (channel 0)
    TTime = 53,         // u64: microseconds of the device's wall clock
    TEpoch = 54,        // u32: playback data after the seek of this number
    TPiece = 55,        // u32: 0-based piece of a download
    TTotal = 56,        // u64: bytes of a whole download or upgrade
    TValue = 57,        // u32
    TSpan = 58,         // bytes (16): begin and end, u64 microseconds each
    TName = 59,         // text
    TRecordType = 60,   // u32: record type mask
    TSearchKind = 61,   // u32: 101 records of a day, 102 days of a month
    TDay = 62,          // bytes (12): a day with records
    TChannelMask = 63   // u32: bit n for channel n + 1
};

// Result codes in TStatus of replies other than the login reply.
enum Status : uint32_t {
    Ok = 0,
    Failed = 1,
    WrongSize = 2,
    UnknownId = 3,
    NotAllowed = 4,
    BadRequest = 5,
    Unsupported = 6,
    Refused = 801
};

enum QueryForm : uint32_t { Current = 0, Default = 1, Temporary = 2 };

// One entry of the device's parameter table (TParamTable), 20 bytes.
struct ParamDescriptor
{
    uint32_t id = 0;
    uint32_t headSize = 0;    // 0: no head
    uint32_t altHeadSize = 0; // an older form of the head, or 0
    uint32_t elementSize = 0; // 0: no elements
    uint8_t countRule = 0;    // CountRule
    uint8_t flags = 0;        // ParamFlags
    uint16_t selectorOffset = 0xffff;
};
constexpr size_t ParamDescriptorSize = 20;

enum CountRule : uint8_t {
    NoElements = 0,
    PerChannel = 1,
    PerAnalogChannel = 2,
    Fixed = 3,
    List = 4
};
enum ParamFlags : uint8_t { CanQuery = 1, CanSet = 2, HasDefault = 4, IsTemporary = 8 };

struct Field
{
    uint16_t tag;
    uint32_t offset; // into the payload
    uint32_t length;
};

// A decoded message. It owns its payload; fields point into it.
class Message
{
public:
    uint16_t kind = 0;
    uint32_t seq = 0;
    uint8_t flags = 0;

    bool has(uint16_t tag) const { return find(tag) != nullptr; }
    // Fixed-width fields are accepted only at their exact width.
    std::optional<uint32_t> u32(uint16_t tag) const;
    uint32_t u32Or(uint16_t tag, uint32_t fallback) const { return u32(tag).value_or(fallback); }
    std::optional<int64_t> i64(uint16_t tag) const;
    std::string_view bytes(uint16_t tag) const;
    // All fields of one tag in order (lists).
    std::vector<std::string_view> all(uint16_t tag) const;
    const std::vector<Field> &fields() const { return m_fields; }
    const std::string &payload() const { return m_payload; }

private:
    friend class FrameReader;
    friend bool decodePayload(std::string payload, Message *out);
    const Field *find(uint16_t tag) const;
    bool decodeFields();
    std::string m_payload;
    std::vector<Field> m_fields;
};

// Builds one frame.
class Writer
{
public:
    Writer(uint16_t kind, uint32_t seq = 0) : m_kind(kind), m_seq(seq) {}
    Writer &u32(uint16_t tag, uint32_t value);
    Writer &i64(uint16_t tag, int64_t value);
    Writer &bytes(uint16_t tag, const void *data, size_t length);
    Writer &bytes(uint16_t tag, std::string_view data)
    {
        return bytes(tag, data.data(), data.size());
    }
    // One field whose value is two pieces back to back (a media frame's
    // header and its payload), without joining them first.
    Writer &bytes(uint16_t tag, const void *head, size_t headLength, const void *tail,
                  size_t tailLength);
    Writer &text(uint16_t tag, std::string_view s) { return bytes(tag, s.data(), s.size()); }
    // The complete frame; empty when the payload would exceed MaxPayload.
    std::string finish() const;
    // The same frame, taken out of the writer without a copy; the writer is
    // spent afterwards.
    std::string take();

private:
    void writeHeader(char *at) const;

    uint16_t m_kind;
    uint32_t m_seq;
    // The frame's header (written by finish or take) and then the payload.
    std::string m_frame = std::string(HeaderSize, '\0');
    bool m_tooLarge = false;
};

// Parses a payload into fields; false for any inconsistency.
bool decodePayload(std::string payload, Message *out);

// Reassembles frames from a byte stream. After Bad the stream cannot be
// resynchronised and the connection is to be closed.
class FrameReader
{
public:
    enum Result { NeedMore, Ok, Bad };

    void append(const void *data, size_t length);
    // Room for at least min bytes behind what is buffered, so a socket can
    // be read straight into the reader; commit() then keeps what was
    // written there. Any room returned before is invalid afterwards.
    struct Room
    {
        char *data;
        size_t size;
    };
    Room room(size_t min);
    void commit(size_t length);
    // A message that out held before lends its buffers to the next one, so
    // a reader that passes the same Message each time allocates nothing
    // per frame once the buffers have grown.
    Result next(Message *out);
    // Why the last Bad happened, for the debug line.
    const char *error() const { return m_error; }
    size_t buffered() const { return m_end - m_pos; }

private:
    void compact(size_t wanted);

    // Bytes [m_pos, m_end) of m_buffer are unread; the rest is room (a
    // vector rather than a string so that room is not filled with zeros
    // for every read).
    std::vector<char> m_buffer;
    size_t m_pos = 0;
    size_t m_end = 0;
    const char *m_error = "";
};

// A whole datagram holds exactly one frame.
bool decodeDatagram(const void *data, size_t length, Message *out);

std::string encodeParamTable(const std::vector<ParamDescriptor> &table);
bool decodeParamTable(std::string_view data, std::vector<ParamDescriptor> *out);

// Little-endian helpers for byte blocks.
uint32_t readU32(const void *p);
void writeU32(void *p, uint32_t v);
int64_t readI64(const void *p);
void writeI64(void *p, int64_t v);

// The reply kind that answers a request kind (Error answers any request).
uint16_t replyKindOf(uint16_t requestKind);

} // namespace dodiv::wire
