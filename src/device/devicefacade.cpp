// The facade's own state: whether each family's libraries run, the running
// LAN searches, and the sessions it makes and deletes. The operations on a
// session are in devicefacade_session.cpp.
#include "devicefacade.h"

#include "core/logcategories.h"
#include "device/deviceoptions.h"
#include "device/maker/makerlibrary.h"
#include "device/qluosadapter.h"
#include "device/second/qthreadworker.h"
#include "device/second/rmcommand.h"

#include <new>

namespace {

// 1: not running, or the last start failed; 0: ready. Written by the
// functions that start, search and clean up, all in the GUI thread.
int s_makerLibState = 1;
// Takes RMInit's result as it is: only 1 lets a later call try again, and only 0 makes DevCleanup
// release the library.
int s_secondLibState = 1;
// Non-null while a search is held; DevStartSearchDevice then refuses a second one for that family.
SearchContext *s_makerSearch = nullptr;
QThread *s_secondSearch = nullptr;

// Does nothing once the libraries run. A failed start leaves the state at 1, so the next call
// tries again; the options are applied after every successful start, which includes the first one
// after DevCleanup.
bool startMakerLibraries()
{
    if (s_makerLibState == 1) {
        if (MakerLibraries::current().start()) {
            s_makerLibState = 0;
            DeviceOptions::applyMakerOptions();
            qCDebug(lcDevice, "device libraries ready");
        } else {
            qCDebug(lcDevice, "the device libraries did not start; tried again when next needed");
        }
    }
    return s_makerLibState == 0;
}

void startSecondLibrary()
{
    if (s_secondLibState == 1)
        s_secondLibState = RMInit();
}

// The maker libraries are started whatever the family is. The second library is started here only
// for -1, meaning both families; for family 1 createSession starts it.
void startFamilies(int family)
{
    startMakerLibraries();
    if (family == -1)
        startSecondLibrary();
}

void stopSecondSearch()
{
    // RMStopSearch takes no handle, so the pointer serves only to tell whether a search is
    // running.
    if (s_secondSearch)
        RMStopSearch();
    s_secondSearch = nullptr;
}

bool includesMaker(int family)
{
    return family == 0 || family == -1;
}

// Returns a session that has its adapter but no login, file or play handle yet, and that the
// caller owns. A family other than 0 and 1, a failed allocation or a missing adapter gives null.
QLUFactory *createSession(int family)
{
    QLUFactory *session = nullptr;
    if (family == 0) {
        session = new (std::nothrow) QLUwinFactory;
    } else if (family == 1) {
        // Its library refuses every command before "INIT", whichever call
        // came first.
        startSecondLibrary();
        if (s_secondLibState == 1)
            return nullptr;
        session = new (std::nothrow) QRMwinFactory;
    }
    if (!session)
        return nullptr;
    session->mAdapter = session->createAdapter();
    if (!session->mAdapter) {
        delete session;
        return nullptr;
    }
    return session;
}

// Shared by both login forms, which differ only in the block type and the adapter method passed as
// start. Unlike openFile, it returns the session even when start gave a null handle, so the caller
// has to look at mLoginHandle and still hand the session to DevLogout.
template <typename Block, typename Start>
QLUFactory *login(int family, const Block *block, Start start)
{
    if (!block || family == -1 || !startMakerLibraries())
        return nullptr;
    QLUFactory *session = createSession(family);
    if (session)
        session->mLoginHandle = (session->mAdapter->*start)(block);
    return session;
}

// The session exists only for the file: when the adapter returns no handle, the session is deleted
// and the caller gets null. Family -1 is refused because one session belongs to one family.
QLUFactory *openFile(int family, const PreviewWindow *window, PlayFileRequest *request,
                     PlayHandle *(QLUosAdapter::*open)(const PreviewWindow *, PlayFileRequest *))
{
    if (!window || !request || family == -1 || DevInit(family) == 1)
        return nullptr;
    QLUFactory *session = createSession(family);
    if (!session)
        return nullptr;
    session->mFileHandle = (session->mAdapter->*open)(window, request);
    if (!session->mFileHandle) {
        delete session;
        return nullptr;
    }
    return session;
}

} // namespace

int DevPrepare()
{
    return 0;
}

// Reports the maker libraries' state only: with family -1 the result can be 0 although the second
// library did not start.
int DevInit(int family)
{
    startFamilies(family);
    return s_makerLibState;
}

// Searches end before the library they run on is released. Setting each state back to 1 lets the
// next call that needs the libraries start them again.
void DevCleanup()
{
    stopSecondSearch();
    if (s_secondLibState == 0) {
        RMUninit();
        s_secondLibState = 1;
    }
    if (s_makerLibState == 0) {
        // The search's receiver lets go first; the library's release then
        // waits for the search to end.
        maker::stopSearch(s_makerSearch);
        s_makerSearch = nullptr;
        MakerLibraries::current().stop();
        s_makerLibState = 1;
        qCDebug(lcDevice, "device libraries released");
    }
}

int DevSetEncryption(int family, int flag)
{
    startFamilies(family);
    if (s_makerLibState == 1)
        return 1;
    if (includesMaker(family)) {
        // Only the low byte counts: a flag of 1 turns encryption on, while 256 becomes 0 and turns
        // it off.
        const unsigned char on = static_cast<unsigned char>(flag & 0xff);
        DODivSetEncription(on);
        DeviceOptions::setEncryption(on != 0);
    }
    return 0;
}

int DevStartSearchDevice(int family, const SearchReceiver *receiver)
{
    startFamilies(family);
    if (s_makerLibState == 1 || !receiver)
        return 1;
    if (includesMaker(family)) {
        if (s_makerSearch)
            return 1;
        s_makerSearch = maker::startSearch(*receiver);
        if (!s_makerSearch)
            return 1;
    }
    if (family == 1 || family == -1) {
        if (s_secondSearch)
            return 1;
        s_secondSearch = RMStartSearch(*receiver);
        if (!s_secondSearch) {
            qCDebug(lcDevice, "the second family's discovery did not start");
            // With family -1 the maker search is already running by now, so the call still counts
            // as started; for family 1 alone nothing runs and it fails.
            return family == 1 ? 1 : 0;
        }
    }
    return 0;
}

int DevStopSearchDevice(int family)
{
    startFamilies(family);
    if (s_makerLibState == 1)
        return 1;
    if (includesMaker(family)) {
        maker::stopSearch(s_makerSearch);
        s_makerSearch = nullptr;
    }
    if (family == 1 || family == -1)
        stopSecondSearch();
    return 0;
}

bool DevSetNewDevInfo(const DODivNewDevInfo *info)
{
    return info && DODivSetNewDevInfo(info) != 0;
}

QLUFactory *DevLogin(int family, const DevLoginBlock *block)
{
    return login(family, block, &QLUosAdapter::connectionStart);
}

QLUFactory *DevLoginEx(int family, const DevLoginBlockEx *block)
{
    return login(family, block, &QLUosAdapter::connectionStartEx);
}

// Ends the login while the adapter still exists, then deletes the session, which the caller must
// not use again. A session whose login gave no handle is simply deleted.
void DevLogout(QLUFactory *session)
{
    if (!session)
        return;
    if (session->mAdapter && session->mLoginHandle)
        session->mAdapter->connectionStop(&session->mLoginHandle);
    delete session;
}

QLUFactory *DevOpenPlayFile(int family, const PreviewWindow *window, PlayFileRequest *request)
{
    return openFile(family, window, request, &QLUosAdapter::openPlayFile);
}

QLUFactory *DevOpenPlayFileList(int family, const PreviewWindow *window, PlayFileRequest *request)
{
    return openFile(family, window, request, &QLUosAdapter::openPlayFileList);
}

// Closes the file but leaves the session object alive. Clearing the handle makes a second call
// return early.
void DevClosePlayFile(QLUFactory *session)
{
    if (!session || !session->mAdapter || !session->mFileHandle)
        return;
    session->mAdapter->closePlayFile(session->mFileHandle);
    session->mFileHandle = nullptr;
}

// Mode 0 adds a play instance to the session already in *sessionPointer and leaves that session
// alone on failure. Mode 1 makes a new session: the pointer is cleared first and set only on
// success, so after a failure it holds null. A session it held before is not deleted here, so its
// owner needs another pointer to it.
PlayHandle *DevCreatePlayInstance(int family, QLUFactory **sessionPointer,
                                  const PlayInstanceRequest *request, int mode)
{
    if (!sessionPointer)
        return nullptr;
    if (mode == 0) {
        QLUFactory *session = *sessionPointer;
        if (!session || !session->mAdapter || !request)
            return nullptr;
        return session->mAdapter->createPlayInstance(request, 0);
    }
    if (mode != 1)
        return nullptr;
    *sessionPointer = nullptr;
    if (!request || family == -1 || DevInit(family) == 1)
        return nullptr;
    QLUFactory *session = createSession(family);
    if (!session)
        return nullptr;
    PlayHandle *handle = session->mAdapter->createPlayInstance(request, 1);
    if (!handle) {
        delete session;
        return nullptr;
    }
    *sessionPointer = session;
    return handle;
}

// Returns 1 without touching anything when the session, its adapter, the handle or its player
// instance is missing. Otherwise the adapter's result is passed on, and only mode 1 with result 0
// also deletes the session, matching the mode that created it.
int DevDestroyPlayInstance(QLUFactory **sessionPointer, PlayHandle *handle, int mode)
{
    QLUFactory *session = sessionPointer ? *sessionPointer : nullptr;
    if (!session || !session->mAdapter || !handle || !handle->playerInstance)
        return 1;
    const int result = session->mAdapter->destroyPlayInstance(handle, mode);
    // A refused destroy keeps the instance, and with it the session that
    // can try again.
    if (mode == 1 && result == 0) {
        delete session;
        *sessionPointer = nullptr;
    }
    return result;
}

int DevCreatePicByLocalFile(const LocalRecordRequest *request)
{
    return maker::createPicByLocalFile(request);
}

int DevRepairLocalRecordFile(const QString &path)
{
    // The temporary UTF-8 bytes live until the end of this statement, so the pointer is valid only
    // during the call.
    return maker::repairRecordFile(path.toUtf8().constData());
}

PlayerInstance DevConvertFileStart(const char *sourcePath, const char *targetPath, void *receiver,
                                   RODedeConvertProgressFun progress)
{
    return maker::convertFileStart(sourcePath, targetPath, receiver, progress);
}

int DevConvertFileStop(PlayerInstance instance)
{
    return maker::convertFileStop(instance);
}
