// Media functions of the library. Their wire messages (0x0050 to 0x006f)
// and bodies come with the media work; until then each one reports failure
// and touches nothing, so no caller mistakes it for a running stream.

#include "dodiv.h"

extern "C" {

DODivHandle DODivStartPreview(DODivHandle, const DODivPreviewParam *)
{
    return 0;
}

void DODivStopPreview(DODivHandle, DODivHandle *stream)
{
    if (stream)
        *stream = 0;
}

int DODivQueryRecordEx(DODivHandle, const DODivRecordQuery *)
{
    return 0;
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
