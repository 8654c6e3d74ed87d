// The C functions of the media half: record search and the device log on
// the login's connection, and the streams (preview, playback, download,
// upgrade, talk), each on a connection of its own. Each function checks its
// arguments within their stated sizes before anything goes to the device.

#include "dodiv.h"

#include "connection.h"
#include "downloadstream.h"
#include "library.h"
#include "log.h"
#include "mediachecks.h"
#include "playbackstream.h"
#include "replies.h"
#include "previewstream.h"
#include "talkstream.h"
#include "upgradestream.h"

#include <cstdio>
#include <cstring>

using namespace dodiv;

namespace {

// Largest firmware file the library sends.
constexpr long MaxFirmwareBytes = 64L << 20;
// Most pieces of one download by time, and of one talk call's data.
constexpr int32_t MaxPieces = 1024;
constexpr int MaxTalkBytes = 64 * 1024;

// Null for handle 0, an unknown handle and a login that is offline. The shared pointer keeps the
// connection alive for the whole call, even if the login is removed meanwhile.
std::shared_ptr<Connection> onlineLogin(DODivHandle login)
{
    auto connection = login ? Library::instance().find(login) : nullptr;
    return connection && connection->isOnline() ? connection : nullptr;
}

// Opens the stream in the caller's thread and hands out its handle once the
// device accepted it.
DODivHandle startOpened(const std::shared_ptr<Stream> &stream)
{
    uint32_t status = 0;
    if (!stream->open(&status))
        return 0;
    // The stream enters the table before it starts. If the library was released in the meantime
    // the handle is 0, the stream is never started, and the caller sees the same failure as for a
    // refused open.
    const DODivHandle handle = Library::instance().addStream(stream);
    if (handle)
        stream->start();
    return handle;
}

void stopStream(DODivHandle *handle)
{
    if (!handle || !*handle)
        return;
    // Taking the stream out of the table and zeroing the caller's handle come before stop(), so a
    // repeated call with the same variable does nothing.
    auto stream = Library::instance().takeStream(*handle);
    *handle = 0;
    if (stream)
        stream->stop();
}

// The target path of a download: zero-terminated inside its field and not
// empty.
bool pathOf(const DODivDownloadFile &file, std::string *path)
{
    // The search stays inside the field, so the string built below cannot run past it when the
    // terminator is missing.
    const void *end = std::memchr(file.path, 0, sizeof file.path);
    if (!end || file.path[0] == 0)
        return false;
    *path = std::string(file.path);
    return true;
}

// False when a time cannot be converted, when the end is not after the beginning, or when the path
// is unusable. The piece may then be partly filled, so callers must drop it.
bool pieceOf(const DODivRecordItem &item, const DODivDownloadFile &file,
             DownloadStream::Piece *piece)
{
    const auto begin = deviceMicros(item.begin);
    const auto end = deviceMicros(item.end);
    if (!begin || !end || *end <= *begin || !pathOf(file, &piece->path))
        return false;
    piece->beginUs = *begin;
    piece->endUs = *end;
    piece->containerKind = int(file.container_kind);
    return true;
}

// Reads the whole file into memory; nothing is returned for a file that is unreadable, empty or
// over the limit.
std::optional<std::string> readFirmware(const char *path)
{
    FILE *f = std::fopen(path, "rb");
    if (!f)
        return std::nullopt;
    std::string data;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        data.append(buffer, n);
        // Stops at the first block beyond the limit, so a huge file costs at most 64 KiB more than
        // that. Exactly 67108864 bytes still pass; one more is refused.
        if (long(data.size()) > MaxFirmwareBytes)
            break;
    }
    // fread() returns 0 both at the end and on an error. Only ferror() tells them apart, and it
    // must be asked before the file is closed.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed || data.empty() || long(data.size()) > MaxFirmwareBytes)
        return std::nullopt;
    return data;
}

std::string baseName(const char *path)
{
    // "/data/fw.bin" gives "fw.bin"; a path without a slash is returned whole.
    const char *slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

} // namespace

namespace dodiv {

// Hands one buffer to a stream of each kind through replay() instead of open(), then parses the
// same bytes as frames for the reply readers, whose results are dropped.
void replayMediaStreams(const uint8_t *data, size_t size)
{
    ConnectParams params;
    params.host = "fuzz";
    auto login = std::make_shared<Connection>(params, Options(), false);
    // The frame callbacks take some frames and refuse others, so that the
    // flow control of playbacks runs too.
    const auto frame = [](const void *, int length, void *) { return length % 3 == 0 ? 0 : 1; };
    const auto status = [](int, void *) {};
    DODivPreviewParam preview{};
    preview.frame_callback = frame;
    preview.status_callback = status;
    DODivRecordPlayParam playback{};
    playback.frame_callback = frame;
    DODivTalkParam talk{};
    talk.callback = [](const void *, int, void *) {};
    const auto progress = [](int, const void *, void *) {};
    // A target that cannot be written: the fuzzer never leaves files.
    DownloadStream::Piece piece{0, 1000000, "/nonexistent/fuzz/piece.rf", 1};
    const std::shared_ptr<Stream> streams[] = {
        std::make_shared<PreviewStream>(login, preview),
        std::make_shared<PlaybackStream>(login, playback, 0, 1000000),
        std::make_shared<DownloadStream>(login, 0, false,
                                         std::vector<DownloadStream::Piece>{piece, piece}, progress,
                                         nullptr, nullptr),
        std::make_shared<UpgradeStream>(login, std::string(100000, 'f'), "fw", 1, 0, progress,
                                        nullptr),
        std::make_shared<TalkStream>(login, talk)};
    for (const auto &s : streams)
        s->replay(data, size);
    wire::Message message;
    wire::FrameReader reader;
    reader.append(data, size);
    // Ends at the first frame that is incomplete or malformed.
    while (reader.next(&message) == wire::FrameReader::Ok) {
        recordReplyEntries(message, DODIV_SEARCH_DAY);
        recordReplyEntries(message, DODIV_SEARCH_MONTH);
        isLogReply(message.bytes(wire::TData));
        splitNetFrames(message.bytes(wire::TData));
    }
}

} // namespace dodiv

extern "C" {

// Stream types 0, 1 and 2 are taken on any channel from 0 up, type 4 on channel 0 only, and type 3
// not at all.
DODivHandle DODivStartPreview(DODivHandle login, const DODivPreviewParam *param)
{
    auto connection = onlineLogin(login);
    if (!connection || !param || param->channel < 0 || param->stream_type < 0 ||
        param->stream_type > 4 || param->stream_type == 3 ||
        (param->stream_type == 4 && param->channel != 0))
        return 0;
    auto stream = std::make_shared<PreviewStream>(connection, *param);
    // Unlike the streams that go through startOpened(), a preview is not opened here first. A
    // handle therefore does not mean that the device accepted it.
    const DODivHandle handle = Library::instance().addStream(stream);
    if (handle)
        stream->start();
    return handle;
}

// The login handle is not used; the stream's own handle is enough to find it.
void DODivStopPreview(DODivHandle, DODivHandle *stream)
{
    stopStream(stream);
}

int DODivQueryRecordEx(DODivHandle login, const DODivRecordQuery *query)
{
    auto connection = onlineLogin(login);
    if (!connection || !query ||
        (query->kind != DODIV_SEARCH_DAY && query->kind != DODIV_SEARCH_MONTH))
        return 0;
    const uint32_t kind = uint32_t(query->kind);
    auto reply = connection->request(wire::RecordQuery, [&](wire::Writer &w) {
        w.u32(wire::TSearchKind, kind)
            .bytes(wire::TCondition, query->condition, sizeof query->condition)
            .u32(wire::TStreamType, query->stream_kind);
    });
    // This test must come first, because the reply is dereferenced right after it.
    if (Connection::statusOf(reply) != wire::Ok)
        return 0;
    // A reply that cannot be parsed returns 0, while one with no entries returns 1 without a
    // single callback.
    const auto entries = recordReplyEntries(*reply, kind);
    if (!entries) {
        debugLine("record search: unusable reply");
        return 0;
    }
    const DODivRecordItemCallback callback =
        kind == DODIV_SEARCH_MONTH ? query->day_callback : query->item_callback;
    // The callbacks run in the caller's thread before this function returns. They get a pointer
    // without a length, and it is good only during the call, since the reply and its entries are
    // locals here.
    if (callback) {
        for (std::string_view entry : *entries)
            callback(entry.data(), query->user);
    }
    return 1;
}

DODivHandle DODivStartRecordPlayEx(DODivHandle login, const DODivRecordPlayParam *param)
{
    auto connection = onlineLogin(login);
    if (!connection || !param || param->channel < 0)
        return 0;
    const auto begin = deviceMicros(param->begin);
    const auto end = deviceMicros(param->end);
    // An empty range, with end equal to begin, is refused like a reversed one.
    if (!begin || !end || *end <= *begin)
        return 0;
    return startOpened(std::make_shared<PlaybackStream>(connection, *param, *begin, *end));
}

void DODivStopRecordPlay(DODivHandle *stream)
{
    stopStream(stream);
}

int DODivReqRecordData(DODivHandle stream)
{
    // The lookup also checks the kind of stream: the handle of a preview or a download gives null
    // here, and so 0.
    auto playback = Library::instance().findStream<PlaybackStream>(stream);
    if (!playback)
        return 0;
    playback->requestData();
    return 1;
}

int DODivReposRecordData(DODivHandle stream, int64_t time_us)
{
    auto playback = Library::instance().findStream<PlaybackStream>(stream);
    if (!playback)
        return 0;
    // The 1 returned says that the playback exists, not that the jump succeeded.
    playback->reposition(time_us);
    return 1;
}

int DODivReplayRecordData(DODivHandle stream)
{
    auto playback = Library::instance().findStream<PlaybackStream>(stream);
    if (!playback)
        return 0;
    playback->replay();
    return 1;
}

int DODivReqRecordPlayCtrol(DODivHandle stream, int command)
{
    auto playback = Library::instance().findStream<PlaybackStream>(stream);
    // Commands are accepted as one unbroken range, both ends included.
    if (!playback || command < DODIV_PLAY_ALL_FRAMES || command > DODIV_PLAY_EVERY_SECOND)
        return 0;
    playback->playControl(uint32_t(command));
    return 1;
}

DODivHandle DODivStartDownloadRecord(DODivHandle login, const DODivDownloadParam *param)
{
    auto connection = onlineLogin(login);
    if (!connection || !param || !param->item || !param->file)
        return 0;
    DownloadStream::Piece piece;
    if (!pieceOf(*param->item, *param->file, &piece))
        return 0;
    // A single item passes true and the per-file callback; the call by time below passes false and
    // the other callback. The callback slot not used is null.
    return startOpened(std::make_shared<DownloadStream>(
        connection, param->channel, true, std::vector<DownloadStream::Piece>{piece},
        param->callback, nullptr, param->user));
}

DODivHandle DODivStartDownloadRecordEx(DODivHandle login, const DODivDownloadTimeParam *param)
{
    auto connection = onlineLogin(login);
    // The count is limited before it sizes the vector: a negative one would turn into a huge
    // size_t.
    if (!connection || !param || !param->items || !param->files || param->count <= 0 ||
        param->count > MaxPieces)
        return 0;
    std::vector<DownloadStream::Piece> pieces(size_t(param->count));
    // Every piece is checked before the stream is opened, so one bad entry refuses the whole
    // download and nothing is sent.
    for (int32_t i = 0; i < param->count; ++i) {
        if (!pieceOf(param->items[i], param->files[i], &pieces[size_t(i)]))
            return 0;
    }
    return startOpened(std::make_shared<DownloadStream>(connection, param->channel, false,
                                                        std::move(pieces), nullptr,
                                                        param->callback, param->user));
}

void DODivStopDownloadRecord(DODivHandle *download)
{
    stopStream(download);
}

// Types 0, 1, 3, 4 and 5 are accepted; 2 is refused.
DODivHandle DODivStartRemoteUpgrade(DODivHandle login, const DODivUpgradeParam *param)
{
    auto connection = onlineLogin(login);
    if (!connection || !param || !param->file_name ||
        !(param->type == 0 || param->type == 1 || (param->type >= 3 && param->type <= 5)))
        return 0;
    // Read before the stream is opened, so an unusable file fails without the device hearing of an
    // upgrade.
    auto file = readFirmware(param->file_name);
    if (!file) {
        debugLine("firmware file cannot be read");
        return 0;
    }
    return startOpened(std::make_shared<UpgradeStream>(connection, std::move(*file),
                                                       baseName(param->file_name), param->type,
                                                       param->channel_mask, param->callback,
                                                       param->user));
}

void DODivStopRemoteUpgrade(DODivHandle upgrade)
{
    // The handle came by value, so only this local copy is zeroed; the caller's variable keeps its
    // number.
    stopStream(&upgrade);
}

DODivHandle DODivStartDualtalk(DODivHandle login, const DODivTalkParam *param)
{
    auto connection = onlineLogin(login);
    if (!connection || !param)
        return 0;
    return startOpened(std::make_shared<TalkStream>(connection, *param));
}

void DODivStopDualtalk(DODivHandle *talk)
{
    stopStream(talk);
}

int DODivSendDualtalkData(DODivHandle talk, int length, const void *data)
{
    auto stream = Library::instance().findStream<TalkStream>(talk);
    // One call takes 1 to 65536 bytes; larger blocks must be split by the caller.
    if (!stream || !data || length <= 0 || length > MaxTalkBytes)
        return 0;
    return stream->sendAudio(std::string_view(static_cast<const char *>(data), size_t(length)))
               ? 1
               : 0;
}

int DODivQueryLog(DODivHandle login, const DODivLogQuery *query)
{
    auto connection = onlineLogin(login);
    if (!connection || !query || !query->conditions || !query->callback)
        return 0;
    // Copied out of the query because the reply handler may run after the caller's structure is
    // gone.
    const DODivLogCallback callback = query->callback;
    void *const user = query->user;
    // Returns 1 when the request was taken; the outcome comes through the callback.
    return connection->requestAsync(
               wire::LogQuery,
               [&](wire::Writer &w) {
                   // A fixed number of bytes is read, so conditions must point to at least one
                   // full DODivLogCondition.
                   w.bytes(wire::TCondition, query->conditions, sizeof(DODivLogCondition));
               },
               0,
               [callback, user](const wire::Message *reply) {
                   // A missing reply, a status other than Ok and an unusable block all end as an
                   // empty view or fail the test below. The callback then gets nullptr and length
                   // 0, so the caller still learns that the query ended.
                   const std::string_view block =
                       reply && Connection::statusOf(*reply) == wire::Ok
                           ? reply->bytes(wire::TData)
                           : std::string_view();
                   // The block lies inside the reply, so the callback must copy what it wants to
                   // keep.
                   if (!block.empty() && isLogReply(block))
                       callback(block.data(), int(block.size()), user);
                   else
                       callback(nullptr, 0, user);
               })
               ? 1
               : 0;
}

} // extern "C"
