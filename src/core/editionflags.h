#pragma once

// Edition switches (Settings::editionFlag), named after what they change.
// No call passes a bare number (scripts/check-layers.py fails on one). The
// switches that several folders or the device pages test are named here;
// one that a single file elsewhere tests may be named in that file. A
// switch that changes several things has a name for each: the name says
// what the place that tests it does with it.
namespace EditionFlag {

// The default company's edition; most other editions set it beside their own.
inline constexpr int Default = 7;
// The editions with the client update: its settings file and its start.
inline constexpr int UpdateA = 3;
inline constexpr int UpdateB = 2;
// Sky-blue pictures for the empty video window and the back button.
inline constexpr int SkyPicturesA = 20;
inline constexpr int SkyPicturesB = 24;
// Orange in place of yellow or green for the current window and the bars.
inline constexpr int OrangeAccent = 27;
// Time lines with unfilled backgrounds and black pointers.
inline constexpr int PlainTimeline = 48;
// Records and clips written as ".avi", the record type fixed to it.
inline constexpr int AviRecords = 31;

// The remote configuration window.
// Its own page set: the mobile stream, cloud and automatic-upgrade pages
// follow other rules, and the category buttons read "Settings", "Main"...
inline constexpr int OwnPageSet = 18;
inline constexpr int ZeroChannelPage = 44;
inline constexpr int NarrowWindowButtons = 18;
inline constexpr int DefaultsBox = 18; // "default" box beside Save
// The current-password form: a password change asks for the current one,
// on every device (A) or on network recorders (B).
inline constexpr int PasswordFormA = 18;
inline constexpr int PasswordFormB = 15;

// Password lengths and contents the users page and the window accept.
inline constexpr int PasswordEightA = 9;  // 8 characters
inline constexpr int PasswordEightB = 21; // 8 characters
inline constexpr int PasswordEightToThirteen = 45;
inline constexpr int PasswordLettersAndDigits = 47; // 8-13, both kinds
inline constexpr int PasswordSixToThirteen = 26;    // any length up to 13
inline constexpr int PasswordUpToSixteenA = 48;
inline constexpr int PasswordUpToSixteenB = 13;
inline constexpr int PasswordAlwaysUsed = 13; // the use-password choice hidden, on
inline constexpr int AudioRight = 41;         // the users page's "audio" right

// Network services.
inline constexpr int PresetMailService = 10; // offered by mail and cloud pages
// No Test button on the mail, cloud and DDNS pages.
inline constexpr int ServiceTestHiddenA = 10;
inline constexpr int ServiceTestHiddenB = 11;
// Mail schedules on the older models that do not report them.
inline constexpr int MailScheduleA = 9;
inline constexpr int MailScheduleB = 17;
inline constexpr int MailScheduleC = 15;
inline constexpr int WarningScheduleRows = 11; // the mail schedule's row looks
inline constexpr int RtspOwnInstruction = 14;
// The RTSP instruction numbering channels from 1 (families 2 and 3).
inline constexpr int RtspNumberedInstructionA = 27;
inline constexpr int RtspNumberedInstructionB = 15;
// The network page.
inline constexpr int FixedDevicePorts = 10; // media and web ports not editable
inline constexpr int FixedMobilePort = 11;
inline constexpr int PlainPortLabels = 18;
inline constexpr int NetworkOptionB = 9;
inline constexpr int NetworkExtraRow = 13;
inline constexpr int NetworkExtraRowHiddenA = 11;
inline constexpr int NetworkExtraRowHiddenB = 17;
// DDNS: the edition's own domain suffix (a setting named after the number),
// its own service (also a setting), its service with a user login, the
// device ID shown in Chinese, a button that fetches the domain.
inline constexpr int DdnsSuffixA = 13;
inline constexpr int DdnsSuffixB = 10;
inline constexpr int DdnsSuffixC = 11;
inline constexpr int DdnsSuffixD = 28;
inline constexpr int OwnDdnsService = 28;
inline constexpr int DdnsLoginService = 49;
inline constexpr int DdnsDeviceId = 15;
inline constexpr int DdnsGetDomain = 9;

// Alarm pages: the longer output-time lists (B off network recorders only)
// and the record times from 5 seconds.
inline constexpr int LongAlarmListsA = 21;
inline constexpr int LongAlarmListsB = 9;
inline constexpr int FineRecordTimes = 27;
inline constexpr int MotionPush = 18;

// Record and stream pages.
inline constexpr int FinePackTimes = 16; // record packs from 5 minutes
inline constexpr int DoubleStreamRecord = 13;
inline constexpr int StreamAdvice = 9; // third mode and recommended bit rates
// The bit-rate levels in place of rates (A, B) and with a top level (C).
inline constexpr int BitrateLevelsA = 10;
inline constexpr int BitrateLevelsB = 11;
inline constexpr int BitrateLevelsC = 17;
// Frame rates from the tables for every PAL and NTSC family.
inline constexpr int TableFrameRatesA = 21;
inline constexpr int TableFrameRatesB = 9;
inline constexpr int CappedSubStreamRate = 18; // of some older families
inline constexpr int PlainScheduleLabels = 18;

// System, device and maintenance pages.
inline constexpr int PersianCalendar = 22;
inline constexpr int NtpShiftedIndexes = 10;
inline constexpr int NtpPlainIndexes = 11;
inline constexpr int GeneralTimeListA = 17;
inline constexpr int GeneralTimeListB = 27;
// Rows the information page leaves out.
inline constexpr int InfoRowsA = 10;
inline constexpr int InfoRowsB = 11;
inline constexpr int LogReportFolder = 26; // camera logs' report folder
// The disk page's overwrite lists by days.
inline constexpr int DiskOverwriteDaysA = 9;
inline constexpr int DiskOverwriteDaysB = 21;
// The IP cameras' own sections of firmware, defaults and maintenance.
inline constexpr int CameraSectionA = 9;
inline constexpr int CameraSectionB = 31;
// The maintenance page's reboot button.
inline constexpr int RebootButtonA = 9;
inline constexpr int RebootButtonB = 20;
inline constexpr int RebootButtonC = 24;
inline constexpr int RebootButtonD = 31;
inline constexpr int RebootButtonE = 54;
// The maintenance page's entry list: the main entry only, as stored.
inline constexpr int FixedMainEntryA = 21;
inline constexpr int FixedMainEntryB = 9;
inline constexpr int FixedMainEntryC = 17;
inline constexpr int NoAmPm = 18;

} // namespace EditionFlag
