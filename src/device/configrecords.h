#pragma once

// The records of the remote configuration pages that edit one record each,
// under the names the pages use, with their parameter ids. The pages bind
// their controls to these fields by offsetof, never by a bare number.

#include "dodiv/dodivchannelstatus.h"
#include "dodiv/dodivparams.h"
#include "dodiv/dodivstreams.h"

using RtspParam = DODivRtspRecord;
using MobileAccessParam = DODivMobileAccessRecord;
using SystemIdParam = DODivSystemIdRecord;
using Gb28181Param = DODivGb28181Record;
using SnmpParam = DODivSnmpRecord;
using PlatformParam = DODivPlatformRecord;
using MvrParam = DODivMvrRecord;
using NetInfo3GParam = DODiv3GStatusRecord;
using LensShadeRecord = DODivLensShadeRecord;
using VoiceControlRecord = DODivVoiceRecord;
using IpcAlarmRecord = DODivIpcAlarmRecord;
using AlarmBlockRecord = DODivAlarmBlockRecord;
using IpChannelRecord = DODivIpChannelRecord;
using AnalogChannelRecord = DODivAnalogChannelRecord;
using StreamModeHead = DODivStreamModeHead;
using MainStreamRecord = DODivRecordStreamRecord;
using SubStreamRecord = DODivSubStreamRecord;

// Recording, schedules and snapshots: one record per channel.
#include "dodiv/dodivschedules.h"

using RecParaHead = DODivRecParaHead;
using RecParaChannel = DODivRecParaChannel;
using RecordScheduleRecord = DODivRecordSchedule;
using EmailScheduleHead = DODivEmailScheduleHead;
using EmailScheduleRecord = DODivEmailSchedule;
using AnalysisScheduleRecord = DODivAnalysisSchedule;
using CaptureSetRecord = DODivSnapshotSettings;
using CapturePlanRecord = DODivSnapshotPlan;
// The per-channel stream records of newer recorders (main, sub, mobile).
using NewNvrStreamRecord = DODivStreamRecord;
using StreamResolutionCap = DODivStreamResolution;
// The on-screen display of each channel of newer recorders.
using NewNvrLiveRecord = DODivLiveRecord;
// The users, network, IP filter and 802.1X pages.
using UsersHead = DODivUsersHead;
using DeviceUserRecord = DODivUserRecord;
using NetworkParam = DODivNetworkRecord;
using IpFilterHead = DODivIpFilterHead;
using IpFilterEntry = DODivIpFilterEntry;
using Ieee8021xParam = DODivIeee8021xRecord;
// Motion detection, alarm inputs, events and the alarm kit.
#include "dodiv/dodivalarms.h"

using MotionRecord = DODivMotionRecord;
using MotionAreas = DODivMotionAreas;
using EventHandlingRecord = DODivEventRecord;
using AlarmInputRecord = DODivAlarmInputRecord;
using AlarmKitRecord = DODivAlarmKitRecord;
using SensorLinkBlock = DODivSensorLink;

// Mail, dynamic DNS, the older e-mail hours, FTP upload and cloud storage.
#include "dodiv/dodivnetservices.h"

using EmailParam = DODivEmailRecord;
using DdnsParam = DODivDdnsRecord;
using EmailScheduleParam = DODivOldEmailSchedule;
using FtpParam = DODivFtpRecord;
using FtpExtParam = DODivFtpOptions;
using CloudStorageParam = DODivCloudStorageRecord;
using CloudStorageExParam = DODivCloudStorageExRecord;
using CloudEmailParam = DODivCloudEmailRecord;
using CloudEmailExParam = DODivCloudEmailExRecord;
// The zero channel and the record and channel status lists.
using ZeroChannelParam = DODivZeroChannelRecord;
using ChannelInfoRecord = DODivChannelInfoRecord;
using RecordInfoRecord = DODivRecordInfoRecord;

// The live display, serial PTZ and mobile stream of older recorders.
using LiveDisplayHead = DODivLiveDisplayHead;
using LiveDisplayRecord = DODivLiveDisplayRecord;
using SerialPtzRecord = DODivSerialPtzRecord;
using MobileStreamRecord = DODivMobileStreamRecord;
// Privacy zones, image control and regions of interest.
using PrivacyZoneRecord = DODivPrivacyZoneRecord;
using PrivacyZoneEntry = DODivPrivacyZoneEntry;
using ImageControlRecord = DODivImageControlRecord;
using ImageControlCondition = DODivImageControlCondition;
using RoiRegion = DODivRoiRegion;
using RoiStreamRecord = DODivRoiStreamRecord;
// The video-analytics rule records and the AVD record, one per channel.
#include "dodiv/dodivanalytics.h"

using AnalyticsRuleRecord = DODivAnalyticsRuleRecord;
using AvdRecord = DODivAvdRecord;
