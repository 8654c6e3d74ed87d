/*
 * Starts and stops the two libraries through a replaceable object, and wraps the library work that
 * needs no login. A search context has two holders, so what startSearch returns must go to
 * stopSearch exactly once. A conversion owns a player instance from convertFileStart until
 * convertFileStop destroys it.
 */
#include "makerlibrary.h"

#include "device/maker/makercallbacks.h"
#include "device/maker/makerhandles.h"
#include "device/maker/makerrules.h"

#include <cstring>
#include <new>

namespace {

MakerLibraries g_libraries;
MakerLibraries *g_current = &g_libraries;

} // namespace

bool MakerLibraries::start()
{
    return DODivInit() == 1 && RODedeInitPlayLib(0, 0, 0) == RODEDE_OK;
}

void MakerLibraries::stop()
{
    DODivRelease();
    RODedeDeinitPlayLib();
}

MakerLibraries &MakerLibraries::current()
{
    return *g_current;
}

void MakerLibraries::install(MakerLibraries *libraries)
{
    // The pointer is not owned: an installed object must live until another one, or null, is
    // installed.
    g_current = libraries ? libraries : &g_libraries;
}

namespace maker {

SearchContext *startSearch(const SearchReceiver &receiver)
{
    auto *context = new (std::nothrow) SearchContext;
    if (!context)
        return nullptr;
    // Set before the search starts, because results may arrive before DODivSearchDev returns.
    context->target.set(receiver.receiver, receiver.userValue);
    const DODivSearchParam param{&maker::onSearchDevice, context};
    if (!DODivSearchDev(&param)) {
        // Never started: the library holds no reference and never calls.
        delete context;
        return nullptr;
    }
    return context;
}

void stopSearch(SearchContext *context)
{
    if (!context)
        return;
    // Cleared first: the library may keep the context and go on calling until its closing call,
    // but finds no receiver any more.
    context->target.clear();
    if (context->release())
        delete context;
}

int createPicByLocalFile(const LocalRecordRequest *request)
{
    // Both paths are fixed-size fields that the player reads as C strings, so one without a
    // terminator would be read past its end.
    if (!request || !pathTerminated(request->recordPath) || !pathTerminated(request->picturePath))
        return RODEDE_FAIL;
    const PlayerInstance port = RODedeCreatePlayInstance(RODEDE_KIND_FILE);
    if (!port)
        return RODEDE_FAIL;
    const RODedePictureRequest picture{request->recordPath, request->picturePath};
    const int result = RODedeCreatePicbylocalFile(port, &picture);
    RODedeDestroyPlayInstance(port);
    return result;
}

int repairRecordFile(const char *path)
{
    return RODedeRepairRecordFile(path);
}

PlayerInstance convertFileStart(const char *sourcePath, const char *targetPath, void *receiver,
                                RODedeConvertProgressFun progress)
{
    const PlayerInstance port = RODedeCreatePlayInstance(RODEDE_KIND_FILE);
    if (!port)
        return 0;
    if (RODedeConvertFileStart(port, sourcePath, targetPath, receiver, progress) == RODEDE_OK)
        return port;
    // After a failed start the instance goes at once, so a result of 0 leaves the caller nothing
    // to stop.
    RODedeDestroyPlayInstance(port);
    return 0;
}

int convertFileStop(PlayerInstance instance)
{
    RODedeConvertFileStop(instance);
    return RODedeDestroyPlayInstance(instance);
}

} // namespace maker
