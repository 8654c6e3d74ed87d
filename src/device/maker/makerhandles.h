#pragma once

#include "device/devicerequests.h"
#include "device/eventtarget.h"

#include <atomic>

// Records that the maker's adapter hands the libraries as the user pointers
// of its callbacks (makercallbacks.h). Each lives from its start operation
// until the stop call that ends its callbacks has returned.

struct DownloadHandle
{
    DevLibHandle libHandle = 0;
    EventTarget target; // of event 1008
};

struct TalkHandle
{
    std::atomic<DevLibHandle> libHandle{0};
    PlayerInstance playerInstance = 0;
    EventTarget target; // of event 1011
};

// One running LAN search: held by the facade until it stops the search and
// by the library until its closing call; whichever lets go last frees it.
struct SearchContext
{
    EventTarget target; // of event 1001
    std::atomic<int> references{2};

    // True when the caller dropped the last reference and must free it.
    bool release() { return references.fetch_sub(1) == 1; }
};

// One record search; its items are all sent before the search returns.
struct RecordSearchContext
{
    QObject *receiver = nullptr;
    qintptr userValue = 0;
};

class QLUWin;

// A device log query awaiting its one reply.
struct LogQuery
{
    QLUWin *adapter = nullptr;
    EventTarget target; // of event 1017
};
