/*
 * Keeps a user's two switches for one device and converts them to and from a list whose order is
 * fixed by position.
 */
#include "ludeviceright.h"

LUDeviceRight::LUDeviceRight(QObject *parent) : QObject(parent) {}

LUDeviceRight::LUDeviceRight(const LUDeviceRight &other)
    : QObject(nullptr), UserID(other.UserID), DeviceID(other.DeviceID),
      DeviceConfig(other.DeviceConfig), Dualtalk(other.Dualtalk)
{}

void LUDeviceRight::setAllowed(qint64 userId, qint64 deviceId)
{
    UserID = userId;
    DeviceID = deviceId;
    setFlags({true, true});
}

void LUDeviceRight::setDenied(qint64 userId, qint64 deviceId)
{
    UserID = userId;
    DeviceID = deviceId;
    setFlags({false, false});
}

QList<bool> LUDeviceRight::flags() const
{
    return {DeviceConfig, Dualtalk};
}

void LUDeviceRight::setFlags(const QList<bool> &f)
{
    // Missing entries count as false, so an empty list clears both switches and {true} sets only
    // DeviceConfig.
    DeviceConfig = f.size() > 0 && f[0];
    Dualtalk = f.size() > 1 && f[1];
}
