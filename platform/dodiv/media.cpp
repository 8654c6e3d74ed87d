// The C functions of the media half: record search and the device log on
// the login's connection, and the streams (preview, playback, download,
// upgrade, talk), each on a connection of its own. Each function checks its
// arguments within their stated sizes before anything goes to the device.
// The functions still to come report failure and touch nothing, so no caller
// mistakes one for a running stream.

#include "dodiv.h"

#include "connection.h"
#include "downloadstream.h"
#include "library.h"
#include "log.h"
#include "mediachecks.h"
#include "playbackstream.h"
#include "previewstream.h"

#include <cstring>

using namespace dodiv;

namespace {

// Most pieces of one download by time.
constexpr int32_t MaxPieces = 1024;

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
    const DODivHandle handle = Library::instance().addStream(stream);
    if (handle)
        stream->start();
    return handle;
}

void stopStream(DODivHandle *handle)
{
    if (!handle || !*handle)
        return;
    auto stream = Library::instance().takeStream(*handle);
    *handle = 0;
    if (stream)
        stream->stop();
}

// The target path of a download: zero-terminated inside its field and not
// empty.
bool pathOf(const DODivDownloadFile &file, std::string *path)
{
    const void *end = std::memchr(file.path, 0, sizeof file.path);
    if (!end || file.path[0] == 0)
        return false;
    *path = std::string(file.path);
    return true;
}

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

} // namespace

extern "C" {

DODivHandle DODivStartPreview(DODivHandle login, const DODivPreviewParam *param)
{
    auto connection = onlineLogin(login);
    if (!connection || !param || param->channel < 0 || param->stream_type < 0 ||
        param->stream_type > 4 || param->stream_type == 3 ||
        (param->stream_type == 4 && param->channel != 0))
        return 0;
    auto stream = std::make_shared<PreviewStream>(connection, *param);
    const DODivHandle handle = Library::instance().addStream(stream);
    if (handle)
        stream->start();
    return handle;
}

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
    if (Connection::statusOf(reply) != wire::Ok)
        return 0;
    const auto entries = recordReplyEntries(*reply, kind);
    if (!entries) {
        debugLine("record search: unusable reply");
        return 0;
    }
    const DODivRecordItemCallback callback =
        kind == DODIV_SEARCH_MONTH ? query->day_callback : query->item_callback;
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
    return startOpened(std::make_shared<DownloadStream>(
        connection, param->channel, true, std::vector<DownloadStream::Piece>{piece},
        param->callback, nullptr, param->user));
}

DODivHandle DODivStartDownloadRecordEx(DODivHandle login, const DODivDownloadTimeParam *param)
{
    auto connection = onlineLogin(login);
    if (!connection || !param || !param->items || !param->files || param->count <= 0 ||
        param->count > MaxPieces)
        return 0;
    std::vector<DownloadStream::Piece> pieces(size_t(param->count));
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

DODivHandle DODivStartRemoteUpgrade(DODivHandle, const DODivUpgradeParam *)
{
    return 0;
}

void DODivStopRemoteUpgrade(DODivHandle) {}

DODivHandle DODivStartDualtalk(DODivHandle, const DODivTalkParam *)
{
    return 0;
}

void DODivStopDualtalk(DODivHandle *talk)
{
    if (talk)
        *talk = 0;
}

int DODivSendDualtalkData(DODivHandle, int, const void *)
{
    return 0;
}

int DODivQueryLog(DODivHandle, const DODivLogQuery *)
{
    return 0;
}

} // extern "C"
