#pragma once

#include "dbconnection.h"

#include <QList>

class LUDeviceRight;
class LUUser;

// "TDeviceRight": a user's rights per device.
class DeviceRightTable
{
public:
    QList<LUDeviceRight *> rightsOfUser(const LUUser &user);
    // Saves the rows given (and no other) in one transaction; see writeRights.
    bool saveRights(const LUUser &user, const QList<LUDeviceRight *> &rights);
    // The statements of a save without the transaction. Only the logged-in
    // user or somebody above the user may save, and no saved flag exceeds
    // what the logged-in user holds on that device.
    bool writeRights(const LUUser &user, const QList<LUDeviceRight *> &rights);

private:
    DbConnection m_db;
};
