#pragma once

#include <QDateTime>
#include <QList>

#include <optional>

class LULogStruct;

// Whose entries a search may show when it names no user: the super user
// sees everyone's, any other user his own and those of the users he made.
struct LogViewer
{
    qint64 userId = -1;
    bool superUser = false;
};

// One log search. Unset tree IDs add no condition; a device without a group
// or a channel without a device forms no scope and finds nothing.
struct LogSearch
{
    std::optional<qint64> userId;
    std::optional<qint64> groupId;
    std::optional<qint64> groupDeviceId;
    std::optional<qint64> groupChannelId;
    // LogType code; the kind's code for all types adds no type condition.
    int type = 0;
    // Both bounds are inclusive, at one-second resolution.
    QDateTime from;
    QDateTime to;
    // Used when userId is unset; nullopt (nobody logged in) finds nothing.
    std::optional<LogViewer> viewer;
};

// Scope level of a search from the tree nodes it names (1, 2, 4, 5 or 6).
int logScopeLevel(bool group, bool groupDevice, bool groupChannel);

// The text form of every time written to or compared with HappenTime.
QString logTimeText(const QDateTime &time);
