// The C functions of the media half: record search and the device log on
// the login's connection, and the streams (preview, playback, download,
// upgrade, talk), each on a connection of its own. Each function checks its
// arguments within their stated sizes before anything goes to the device.
// The functions still to come report failure and touch nothing, so no caller
// mistakes one for a running stream.

#include "dodiv.h"

#include "connection.h"
#include "library.h"
#include "log.h"
#include "mediachecks.h"
#include "previewstream.h"

using namespace dodiv;

namespace {

std::shared_ptr<Connection> onlineLogin(DODivHandle login)
{
    auto connection = login ? Library::instance().find(login) : nullptr;
    return connection && connection->isOnline() ? connection : nullptr;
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

DODivHandle DODivStartRecordPlayEx(DODivHandle, const DODivRecordPlayParam *)
{
    return 0;
}

void DODivStopRecordPlay(DODivHandle *stream)
{
    if (stream)
        *stream = 0;
}

int DODivReqRecordData(DODivHandle)
{
    return 0;
}

int DODivReposRecordData(DODivHandle, int64_t)
{
    return 0;
}

int DODivReplayRecordData(DODivHandle)
{
    return 0;
}

int DODivReqRecordPlayCtrol(DODivHandle, int)
{
    return 0;
}

DODivHandle DODivStartDownloadRecord(DODivHandle, const DODivDownloadParam *)
{
    return 0;
}

DODivHandle DODivStartDownloadRecordEx(DODivHandle, const DODivDownloadTimeParam *)
{
    return 0;
}

void DODivStopDownloadRecord(DODivHandle *download)
{
    if (download)
        *download = 0;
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
