#pragma once

#include "device/devicerequests.h"

class QLUosAdapter;

// A session of the device facade: one login to one device, or one opened
// local file. It carries its family's adapter, which it owns, the file's play
// handle and the login handle.
class QLUFactory
{
public:
    QLUFactory() = default;
    // Closes a file still open (its player would otherwise call back with a
    // freed handle), then deletes the adapter.
    virtual ~QLUFactory();
    QLUFactory(const QLUFactory &) = delete;
    QLUFactory &operator=(const QLUFactory &) = delete;

    // A new adapter of the family, or null.
    virtual QLUosAdapter *createAdapter() = 0;

    QLUosAdapter *mAdapter = nullptr;
    PlayHandle *mFileHandle = nullptr;
    DevLibHandle mLoginHandle = 0;
};

// The maker's family (FactoryType 0).
class QLUwinFactory : public QLUFactory
{
public:
    QLUosAdapter *createAdapter() override;
};

// The second family (FactoryType 1).
class QRMwinFactory : public QLUFactory
{
public:
    QLUosAdapter *createAdapter() override;
};
