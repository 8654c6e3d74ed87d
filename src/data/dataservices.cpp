#include "dataservices.h"

#include "lucuruserright.h"
#include "luonlinedevicesmodel.h"
#include "luuser.h"

namespace Service {
LUOnlineDevicesModel *getRetranslatedOnlineDevicesModel()
{
    LUOnlineDevicesModel *model = getOnlineDevicesModel();
    if (model)
        model->setHeaders();
    return model;
}

void setCurUser(LUUser *user)
{
    LUUser *&current = ServiceSlot<LUUser>::instance;
    LUCurUserRight *&rights = ServiceSlot<LUCurUserRight>::instance;
    // Neither has a parent: each lives until the next login replaces it.
    if (current) {
        current->setParent(nullptr);
        delete current;
    }
    if (rights) {
        rights->setParent(nullptr);
        delete rights;
    }
    rights = nullptr;
    current = user;
    // The rights read the current user's type, so he is stored first.
    rights = new LUCurUserRight(user);
}
} // namespace Service
