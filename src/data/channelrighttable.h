#pragma once

#include "dbconnection.h"

#include <QList>

class LUChannelRight;
class LUUser;

// "TChannelRight": a user's rights per channel node of the group tree.
class ChannelRightTable
{
public:
    QList<LUChannelRight *> rightsOfUser(const LUUser &user);
    // Saves the rows given (and no other) in one transaction; see writeRights.
    bool saveRights(const LUUser &user, const QList<LUChannelRight *> &rights);
    // The statements of a save without the transaction. Only the logged-in
    // user or somebody above the user may save, and no saved flag exceeds
    // what the logged-in user holds on that channel.
    bool writeRights(const LUUser &user, const QList<LUChannelRight *> &rights);

private:
    DbConnection m_db;
};
