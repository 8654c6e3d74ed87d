#pragma once

#include "device/devicerequests.h"

struct SearchContext;

// The start and end of the maker's two libraries. Tests replace them to make
// a start fail; everything else goes to the libraries themselves.
class MakerLibraries
{
public:
    virtual ~MakerLibraries() = default;

    // DODivInit, then (only when that worked) RODedeInitPlayLib; true when
    // both started.
    virtual bool start();
    virtual void stop();

    static MakerLibraries &current();
    // Null restores the real libraries.
    static void install(MakerLibraries *libraries);
};

// What the facade does with the maker's libraries outside any session.
namespace maker {

// A LAN search posting to the receiver; null when the library would not
// start it.
SearchContext *startSearch(const SearchReceiver &receiver);
// Nothing reaches the receiver once this returned.
void stopSearch(SearchContext *context);

int createPicByLocalFile(const LocalRecordRequest *request);
int repairRecordFile(const char *path);
PlayerInstance convertFileStart(const char *sourcePath, const char *targetPath, void *receiver,
                                RODedeConvertProgressFun progress);
int convertFileStop(PlayerInstance instance);

} // namespace maker
