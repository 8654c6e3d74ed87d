/*
 * Ends a session by closing its file through the adapter before that adapter is deleted, and makes
 * each family's adapter, null when memory runs out.
 */
#include "qlufactory.h"

#include "device/maker/qluwin.h"
#include "device/qluosadapter.h"
#include "device/second/qrmwin.h"

#include <new>

QLUFactory::~QLUFactory()
{
    if (mFileHandle) {
        if (mAdapter)
            mAdapter->closePlayFile(mFileHandle);
        else
            delete mFileHandle;
        mFileHandle = nullptr;
    }
    delete mAdapter;
    mAdapter = nullptr;
}

QLUosAdapter *QLUwinFactory::createAdapter()
{
    return new (std::nothrow) QLUWin;
}

QLUosAdapter *QRMwinFactory::createAdapter()
{
    return new (std::nothrow) QRMWin;
}
