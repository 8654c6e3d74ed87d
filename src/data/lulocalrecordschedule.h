#pragma once

#include <QtGlobal>

class LULocalRecordStrategy;

// One channel-to-strategy row of TLocalRecordSchedule with the strategy it
// resolves to (null when that strategy no longer exists).
struct LULocalRecordSchedule
{
    qint64 ChannelID = -1;
    qint64 StrategyID = -1;
    bool IsChecked = false;
    bool IsStart = false;
    LULocalRecordStrategy *strategy = nullptr;
};
