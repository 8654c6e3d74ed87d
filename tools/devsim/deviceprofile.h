#pragma once

// What each device profile puts into the blocks that the client reads:
// the 1232-byte information block, the search record and the type texts.

#include "fleetconfig.h"

#include <QByteArray>

struct DeviceProfile
{
    int type = 0;           // bits 40-43 of the information block
    quint32 familyWord = 0; // high word of the type field
    quint32 modelCode = 0;  // low word
    int channels = 0;       // after the fleet's choice
    int analogChannels = 0;
    int alarmInputs = 0;
    bool extendedReports = false; // 104-byte alarm and channel state records
    bool channelRecords = false;  // reports the state of each (IP) channel
    QString typeText;             // device type text of the search record

    static DeviceProfile forConfig(const DeviceConfig &config);
};

// The information block as sent at login, before the per-user capability
// masks are filled in.
QByteArray buildDeviceInfo(const DeviceConfig &config, const DeviceProfile &profile);
