#pragma once

#include "dodiv/dodiv.h"
#include "rodede/rodede.h"

// The callbacks the maker's adapter (qluwin.h) hands the libraries. Each
// runs on a library thread and either feeds data into a player instance or
// turns the report into a device event for the receiver its operation
// named. A null user pointer makes each of them return at once; no event is
// made without a receiver. None throws: an event that cannot be allocated is
// dropped.
namespace maker {

// Network side; user is the adapter (QLUWin), a PlayHandle, a
// DownloadHandle, a TalkHandle, a SearchContext, a RecordSearchContext or a
// log query, as the operation registered it.
void onConnectStatus(int code, void *adapter);
void onAlarmData(int type, const void *data, int length, void *adapter);
// 1 when a result was posted.
int onSearchDevice(const DODivSearchRecord *record, void *context);
// The player's result.
int onPreviewFrame(const void *data, int length, void *handle);
// 0 while the player is full (the library offers the frame again), else 1.
int onRecordPlayFrame(const void *data, int length, void *handle);
void onPreviewStatus(int code, void *handle);
void onUpgradeProgress(int code, const void *data, void *adapter);
void onDownloadProgress(int code, const void *data, void *handle);
void onDownloadProgressEx(int code, const void *data, int extra, void *handle);
void onRecordSearchItem(const void *item, void *context);
void onRecordSearchDay(const void *item, void *context);
void onTalkData(const void *data, int length, void *handle);
void onQueryLog(const void *data, int length, void *query);
void onParamHead(int paramId, const void *head, int size, void *adapter);
void onRemoteReply(int command, const void *data, int length, void *adapter);

// Player side; user is a PlayHandle or a TalkHandle.
void onPreviewMessage(int32_t code, void *handle);
void onPlayMessage(int32_t code, void *handle);
RODedeImageBuffer *onAllocRGBImage(int32_t width, int32_t height, void *handle);
void onRGBImageReady(void *event, uint32_t frameValue, uint32_t unused, void *handle);
void onCrossDay(int32_t code, void *handle);
int32_t onTalkCapture(const void *data, int32_t length, void *handle);

} // namespace maker
