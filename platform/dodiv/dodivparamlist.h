#pragma once

// The one list of the maker's device parameters: what the client sizes its
// writes by (src/device/paramsizes.cpp) and what the device emulator
// announces and enforces (tools/devsim/paramstore.cpp). Every size comes
// from the records of dodivparams.h, so a row cannot drift from its record.
// A new page adds its records there, a row here and, in the emulator, the
// builder of its factory values.

#include "dodiv/dodivchannelstatus.h"
#include "dodiv/dodivanalytics.h"
#include "dodiv/dodivnetservices.h"
#include "dodiv/dodivparams.h"
#include "dodiv/dodivalarms.h"
#include "dodiv/dodivschedules.h"
#include "dodiv/dodivstreams.h"
#include "dodiv/wire.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace dodiv {

struct ParamRow
{
    uint32_t id = 0;
    uint32_t headSize = 0;      // 0: no head
    uint32_t olderHeadSize = 0; // a shorter head older devices use, or 0
    uint32_t elementSize = 0;   // 0: no elements
    uint8_t countRule = wire::NoElements;
    uint8_t flags = 0;            // wire::ParamFlags
    uint16_t selectorOffset = 0xffff; // channel selector inside an element, or none
    int8_t restoreCategory = -1;  // category byte of parameter 521 that restores it
    uint16_t maxCount = 0;        // most elements of a List, the count of a Fixed

    constexpr wire::ParamDescriptor descriptor() const
    {
        wire::ParamDescriptor d;
        d.id = id;
        d.headSize = headSize;
        d.altHeadSize = olderHeadSize;
        d.elementSize = elementSize;
        d.countRule = countRule;
        d.flags = flags;
        d.selectorOffset = selectorOffset;
        return d;
    }
};

namespace paramlist {

inline constexpr uint8_t ReadWrite = wire::CanQuery | wire::CanSet | wire::HasDefault;

struct NoRecord
{
};

template <typename T> constexpr uint32_t sizeOf()
{
    if constexpr (std::is_empty_v<T>)
        return 0;
    else
        return uint32_t(sizeof(T));
}

template <typename Head, typename Element = NoRecord>
constexpr ParamRow row(uint32_t id, uint8_t rule, uint8_t flags, int8_t category = -1,
                       uint16_t maxCount = 0, uint16_t selector = 0xffff,
                       uint32_t olderHead = 0)
{
    ParamRow r;
    r.id = id;
    r.headSize = sizeOf<Head>();
    r.olderHeadSize = olderHead;
    r.elementSize = sizeOf<Element>();
    r.countRule = rule;
    r.flags = flags;
    r.selectorOffset = selector;
    r.restoreCategory = category;
    r.maxCount = maxCount;
    return r;
}

} // namespace paramlist

inline constexpr ParamRow ParamList[] = {
    paramlist::row<DODivParamDeviceInfo>(DODIV_PARAM_DEVICE_INFO, wire::NoElements,
                                         paramlist::ReadWrite),
    paramlist::row<DODivHddHead, DODivHddDisk>(DODIV_PARAM_DISKS, wire::List,
                                               paramlist::ReadWrite, -1, 16),
    paramlist::row<DODivUsersHead, DODivUserRecord>(DODIV_PARAM_USERS, wire::List,
                                                     paramlist::ReadWrite, -1, 16),
    paramlist::row<paramlist::NoRecord, DODivColorRecord>(
        DODIV_PARAM_COLOR, wire::PerChannel, paramlist::ReadWrite, 0, 0,
        uint16_t(offsetof(DODivColorRecord, channel))),
    paramlist::row<DODivNetworkRecord>(DODIV_PARAM_NETWORK, wire::NoElements,
                                       paramlist::ReadWrite, 2),
    paramlist::row<DODivDefaultsRecord>(DODIV_PARAM_DEFAULTS, wire::NoElements, wire::CanSet),
    paramlist::row<DODivSystemRecord>(DODIV_PARAM_SYSTEM, wire::NoElements, paramlist::ReadWrite,
                                      5, 0, 0xffff, DODIV_SYSTEM_RECORD_SHORT),
    // The reboot plan, restored with "Advanced", the menu category that
    // lists its page.
    paramlist::row<DODivMaintainRecord>(DODIV_PARAM_MAINTAIN, wire::NoElements,
                                        paramlist::ReadWrite, 6),
    // Built on request by the device (cameras a recorder found).
    paramlist::row<paramlist::NoRecord, DODivFoundCamera>(
        DODIV_PARAM_FOUND_CAMERAS, wire::List, wire::CanQuery | wire::IsTemporary, -1, 64),
    paramlist::row<DODivDeviceLogList>(DODIV_PARAM_DEVICE_LOG, wire::NoElements, wire::CanQuery),
    paramlist::row<DODivDeviceLogSearch>(DODIV_PARAM_LOG_SEARCH, wire::NoElements, wire::CanSet),
    paramlist::row<DODivOnlineUpgrade>(DODIV_PARAM_ONLINE_UPGRADE, wire::NoElements,
                                       paramlist::ReadWrite),
    // The single-record pages; categories of 521: 2 network, 3 alarm,
    // 4 device, 5 system.
    paramlist::row<DODivMobileAccessRecord>(DODIV_PARAM_MOBILE_ACCESS, wire::NoElements,
                                            paramlist::ReadWrite, 2),
    paramlist::row<DODivPlatformRecord>(DODIV_PARAM_PLATFORM, wire::NoElements,
                                        paramlist::ReadWrite, 2),
    paramlist::row<paramlist::NoRecord, DODivIpcAlarmRecord>(DODIV_PARAM_IPC_ALARM, wire::Fixed,
                                                             paramlist::ReadWrite, 3, 1),
    // A state the device reports: nothing to write or restore.
    paramlist::row<DODiv3GStatusRecord>(DODIV_PARAM_3G_STATUS, wire::NoElements, wire::CanQuery),
    paramlist::row<DODivMvrRecord>(DODIV_PARAM_MVR, wire::NoElements, paramlist::ReadWrite, 4),
    paramlist::row<DODivRtspRecord>(DODIV_PARAM_RTSP, wire::NoElements, paramlist::ReadWrite, 2),
    paramlist::row<DODivSystemIdRecord>(DODIV_PARAM_SYSTEM_ID, wire::NoElements,
                                        paramlist::ReadWrite, 5),
    paramlist::row<DODivVoiceRecord>(DODIV_PARAM_VOICE, wire::NoElements, paramlist::ReadWrite, 4),
    paramlist::row<DODivAlarmBlockRecord>(DODIV_PARAM_ALARM_BLOCK, wire::NoElements,
                                          paramlist::ReadWrite, 3),
    paramlist::row<paramlist::NoRecord, DODivLensShadeRecord>(
        DODIV_PARAM_LENS_SHADE, wire::Fixed, paramlist::ReadWrite, 3, 1),
    paramlist::row<DODivSnmpRecord>(DODIV_PARAM_SNMP, wire::NoElements, paramlist::ReadWrite, 2),
    paramlist::row<DODivGb28181Record>(DODIV_PARAM_GB28181, wire::NoElements,
                                       paramlist::ReadWrite, 2),
    // IP channels and analog switches; their states follow the channels'.
    paramlist::row<paramlist::NoRecord, DODivIpChannelRecord>(
        DODIV_PARAM_IP_CHANNELS, wire::PerChannel, wire::CanQuery | wire::CanSet, -1, 0,
        uint16_t(offsetof(DODivIpChannelRecord, channel))),
    paramlist::row<paramlist::NoRecord, DODivAnalogChannelRecord>(
        DODIV_PARAM_ANALOG_CHANNELS, wire::PerAnalogChannel, wire::CanQuery | wire::CanSet),
    // Recording, schedules and snapshots: one record per channel.
    paramlist::row<DODivRecParaHead, DODivRecParaChannel>(
        DODIV_PARAM_RECORD_PARAMS, wire::PerChannel, paramlist::ReadWrite, 4),
    paramlist::row<paramlist::NoRecord, DODivRecordSchedule>(
        DODIV_PARAM_RECORD_SCHEDULE, wire::PerChannel, paramlist::ReadWrite, 4),
    paramlist::row<DODivEmailScheduleHead, DODivEmailSchedule>(
        DODIV_PARAM_EMAIL_SCHEDULE, wire::PerChannel, paramlist::ReadWrite, 2),
    paramlist::row<paramlist::NoRecord, DODivAnalysisSchedule>(
        DODIV_PARAM_ANALYSIS_SCHEDULE, wire::PerChannel, paramlist::ReadWrite, 3),
    paramlist::row<paramlist::NoRecord, DODivSnapshotSettings>(
        DODIV_PARAM_SNAPSHOT_SETTINGS, wire::PerChannel, paramlist::ReadWrite, 4),
    paramlist::row<paramlist::NoRecord, DODivSnapshotPlan>(
        DODIV_PARAM_SNAPSHOT_PLAN, wire::PerChannel, paramlist::ReadWrite, 4),
    // The stream records of older recorders, restored with the device's
    // settings.
    paramlist::row<DODivStreamModeHead, DODivRecordStreamRecord>(
        DODIV_PARAM_RECORD_STREAM, wire::PerChannel, paramlist::ReadWrite, 4),
    paramlist::row<paramlist::NoRecord, DODivSubStreamRecord>(
        DODIV_PARAM_OLD_SUB_STREAM, wire::PerChannel, paramlist::ReadWrite, 4),
    // The stream records of newer recorders, one per channel; restored
    // with the device's settings.
    paramlist::row<paramlist::NoRecord, DODivStreamRecord>(DODIV_PARAM_MAIN_STREAM,
                                                           wire::PerChannel, paramlist::ReadWrite, 4),
    paramlist::row<paramlist::NoRecord, DODivStreamRecord>(DODIV_PARAM_SUB_STREAM,
                                                           wire::PerChannel, paramlist::ReadWrite, 4),
    paramlist::row<paramlist::NoRecord, DODivStreamRecord>(DODIV_PARAM_MOBILE_STREAM,
                                                           wire::PerChannel, paramlist::ReadWrite, 4),
    paramlist::row<paramlist::NoRecord, DODivLiveRecord>(DODIV_PARAM_NEW_LIVE, wire::PerChannel,
                                                         paramlist::ReadWrite, 4),
    // Cameras' IP filter (a list of at most 32) and 802.1X.
    paramlist::row<DODivIpFilterHead, DODivIpFilterEntry>(DODIV_PARAM_IP_FILTER, wire::List,
                                                          paramlist::ReadWrite, 2, 32),
    paramlist::row<DODivIeee8021xRecord>(DODIV_PARAM_IEEE8021X, wire::NoElements,
                                         paramlist::ReadWrite, 2),
    // Motion detection and alarm inputs (one record per channel), the
    // three built-in events and the alarm kit's sensors; restored with the
    // alarm settings.
    paramlist::row<paramlist::NoRecord, DODivMotionRecord>(DODIV_PARAM_MOTION, wire::PerChannel,
                                                           paramlist::ReadWrite, 3),
    paramlist::row<paramlist::NoRecord, DODivEventRecord>(DODIV_PARAM_EVENTS, wire::Fixed,
                                                          paramlist::ReadWrite, 3, 3),
    paramlist::row<paramlist::NoRecord, DODivAlarmInputRecord>(
        DODIV_PARAM_ALARM_INPUT, wire::PerChannel, paramlist::ReadWrite, 3),
    paramlist::row<paramlist::NoRecord, DODivAlarmKitRecord>(DODIV_PARAM_ALARM_KIT, wire::List,
                                                             paramlist::ReadWrite, 3, 64),
    // Mail, dynamic DNS, the older e-mail hours and FTP upload; cameras
    // send FTP's option element with the record, recorders the record alone.
    paramlist::row<DODivDdnsRecord>(DODIV_PARAM_DDNS, wire::NoElements, paramlist::ReadWrite, 2),
    paramlist::row<DODivEmailRecord>(DODIV_PARAM_EMAIL, wire::NoElements, paramlist::ReadWrite,
                                     2),
    paramlist::row<DODivOldEmailSchedule>(DODIV_PARAM_OLD_EMAIL_SCHEDULE, wire::NoElements,
                                          paramlist::ReadWrite, 2),
    paramlist::row<DODivFtpRecord, DODivFtpOptions>(DODIV_PARAM_FTP, wire::Fixed,
                                                    paramlist::ReadWrite, 2, 1),
    // Cloud storage uploads and their mail account, in the two forms of the
    // cloud kinds.
    paramlist::row<DODivCloudStorageRecord>(DODIV_PARAM_CLOUD_STORAGE, wire::NoElements,
                                            paramlist::ReadWrite, 2),
    paramlist::row<DODivCloudEmailRecord>(DODIV_PARAM_CLOUD_EMAIL, wire::NoElements,
                                          paramlist::ReadWrite, 2),
    paramlist::row<DODivCloudStorageExRecord>(DODIV_PARAM_CLOUD_STORAGE_EX, wire::NoElements,
                                              paramlist::ReadWrite, 2),
    paramlist::row<DODivCloudEmailExRecord>(DODIV_PARAM_CLOUD_EMAIL_EX, wire::NoElements,
                                            paramlist::ReadWrite, 2),
    // The zero channel, and what recorders report of each channel's record
    // and streams (nothing to write or restore).
    paramlist::row<DODivZeroChannelRecord>(DODIV_PARAM_ZERO_CHANNEL, wire::NoElements,
                                           paramlist::ReadWrite, 4),
    paramlist::row<paramlist::NoRecord, DODivChannelInfoRecord>(
        DODIV_PARAM_CHANNEL_INFO, wire::PerChannel, wire::CanQuery),
    paramlist::row<paramlist::NoRecord, DODivRecordInfoRecord>(
        DODIV_PARAM_RECORD_INFO, wire::PerChannel, wire::CanQuery),
    // The live display, serial PTZ and mobile stream of older recorders,
    // one record per channel; restored with the device's settings.
    paramlist::row<DODivLiveDisplayHead, DODivLiveDisplayRecord>(
        DODIV_PARAM_OLD_LIVE, wire::PerChannel, paramlist::ReadWrite, 4),
    paramlist::row<paramlist::NoRecord, DODivSerialPtzRecord>(
        DODIV_PARAM_SERIAL_PTZ, wire::PerChannel, paramlist::ReadWrite, 4),
    paramlist::row<paramlist::NoRecord, DODivMobileStreamRecord>(
        DODIV_PARAM_OLD_MOBILE_STREAM, wire::PerChannel, paramlist::ReadWrite, 4),
    // Pictures over a live preview, restored with the device's settings:
    // privacy zones and image control per channel, image control of other
    // cameras as a head, the three streams' regions of interest.
    paramlist::row<paramlist::NoRecord, DODivPrivacyZoneRecord>(
        DODIV_PARAM_PRIVACY_ZONES, wire::PerChannel, paramlist::ReadWrite, 4),
    paramlist::row<DODivImageControlRecord>(DODIV_PARAM_IMAGE_CONTROL_HEAD, wire::NoElements,
                                            paramlist::ReadWrite, 4),
    paramlist::row<paramlist::NoRecord, DODivImageControlRecord>(
        DODIV_PARAM_IMAGE_CONTROL, wire::PerChannel, paramlist::ReadWrite, 4),
    paramlist::row<paramlist::NoRecord, DODivRoiStreamRecord>(
        DODIV_PARAM_ROI, wire::Fixed, paramlist::ReadWrite, 4, DODIV_ROI_STREAMS),
    // The video-analytics rules and AVD detection, one record per channel.
    paramlist::row<paramlist::NoRecord, DODivAnalyticsRuleRecord>(
        DODIV_PARAM_LINE_RULES, wire::PerChannel, paramlist::ReadWrite, 3),
    paramlist::row<paramlist::NoRecord, DODivAvdRecord>(DODIV_PARAM_AVD, wire::PerChannel,
                                                        paramlist::ReadWrite, 3),
    paramlist::row<paramlist::NoRecord, DODivAnalyticsRuleRecord>(
        DODIV_PARAM_AREA_RULES, wire::PerChannel, paramlist::ReadWrite, 3),
    paramlist::row<paramlist::NoRecord, DODivAnalyticsRuleRecord>(
        DODIV_PARAM_INTRUSION_RULES, wire::PerChannel, paramlist::ReadWrite, 3),
};

inline constexpr const ParamRow *findParamRow(uint32_t id)
{
    for (const ParamRow &r : ParamList) {
        if (r.id == id)
            return &r;
    }
    return nullptr;
}

// The records the rows were built from, as the pages rely on them.
static_assert(findParamRow(DODIV_PARAM_DISKS)->headSize == 528);
static_assert(findParamRow(DODIV_PARAM_DISKS)->elementSize == 48);
static_assert(findParamRow(DODIV_PARAM_USERS)->elementSize == 272);
static_assert(findParamRow(DODIV_PARAM_COLOR)->selectorOffset == 4);
static_assert(findParamRow(DODIV_PARAM_SYSTEM)->olderHeadSize < sizeof(DODivSystemRecord));
static_assert(findParamRow(DODIV_PARAM_FOUND_CAMERAS)->elementSize == 336);

} // namespace dodiv
