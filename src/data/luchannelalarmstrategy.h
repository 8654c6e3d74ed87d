#pragma once

#include <QtGlobal>

// One channel-to-alarm-strategy row of TChannelAlarmStrategy.
struct LUChannelAlarmStrategy
{
    qint64 ChannelID = -1;
    qint64 StrategyID = -1;
};
