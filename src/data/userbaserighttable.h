#pragma once

#include "dbconnection.h"

class LUUser;
class LUUserBaseRight;

// The seven function rights in the users' "TUser" rows.
class UserBaseRightTable
{
public:
    // All seven for the super user; null when the row is missing or the
    // read fails. The caller owns the result.
    LUUserBaseRight *getRight(const LUUser &user);
    // Saves in one transaction; see updateRight.
    bool saveRight(const LUUser &user, const LUUserBaseRight &rights);
    // The statements of a save without the transaction: the user's seven
    // flags become the given ones, capped by what the logged-in user holds,
    // and the users directly below him lose what he no longer has. Only the
    // logged-in user or somebody above the user may save.
    bool updateRight(const LUUser &user, const LUUserBaseRight &rights);

private:
    DbConnection m_db;
};
