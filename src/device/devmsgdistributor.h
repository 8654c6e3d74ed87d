#pragma once

#include <QObject>

class LUGroup;

// Hands device messages to the views. Only what the change of user needs
// exists so far: no view shows a channel yet, so no group is in use and
// there is nothing to close.
class DevMsgDistributor : public QObject
{
    Q_OBJECT
public:
    explicit DevMsgDistributor(QObject *parent = nullptr);

    // Whether a channel of the group is shown live or played back.
    bool isGroupInUse(LUGroup *group) const;
    // Closes the live views and playbacks of every channel of the group.
    void closeGroup(LUGroup *group);
};
