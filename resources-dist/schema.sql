-- Schema of default.db, the empty database that is copied into place when
-- the user has none. The client creates no tables at run time, so every
-- table any part of the client uses is declared in this file; each area
-- appends its own tables below the core ones.
--
-- Foreign keys cascade: the client deletes only the parent row and relies
-- on the database to remove what hangs below it (every connection turns
-- foreign keys on).

-- Users. "select *" readers take the first seven columns by position, so
-- their order is fixed.
CREATE TABLE TUser (
    ID INTEGER PRIMARY KEY,
    Name TEXT,
    Password TEXT,
    Type INTEGER,
    ParentUserID INTEGER REFERENCES TUser(ID) ON DELETE CASCADE,
    LoginTimes INTEGER,
    LastLoginTime TEXT,
    DeviceOP INTEGER,
    GroupOP INTEGER,
    LogOP INTEGER,
    EmapOP INTEGER,
    LocalRecordSchuOP INTEGER,
    AlarmConfig INTEGER,
    GetReportOP INTEGER
);

-- A user's rights on one device; at most one row per (UserID, DeviceID),
-- kept by the writers rather than by a key.
CREATE TABLE TDeviceRight (
    UserID INTEGER REFERENCES TUser(ID) ON DELETE CASCADE,
    DeviceID INTEGER REFERENCES TDevice(ID) ON DELETE CASCADE,
    DeviceConfig INTEGER,
    Dualtalk INTEGER
);

-- A user's rights on one channel node; at most one row per
-- (UserID, GroupChannelID), kept the same way.
CREATE TABLE TChannelRight (
    UserID INTEGER REFERENCES TUser(ID) ON DELETE CASCADE,
    GroupChannelID INTEGER REFERENCES TGroupChannel(ID) ON DELETE CASCADE,
    LiveView INTEGER,
    PTZControl INTEGER,
    Capture INTEGER,
    Record INTEGER,
    Playback INTEGER,
    DownloadRecord INTEGER,
    RemoteRecord INTEGER,
    LocalPlayBack INTEGER
);

CREATE TABLE TGroup (
    ID INTEGER NOT NULL PRIMARY KEY,
    Name TEXT,
    OrderNum INTEGER
);

-- One device can sit in several groups.
CREATE TABLE TGroupDevice (
    ID INTEGER PRIMARY KEY,
    Name TEXT,
    DeviceID INTEGER REFERENCES TDevice(ID) ON DELETE CASCADE,
    GroupID INTEGER REFERENCES TGroup(ID) ON DELETE CASCADE,
    OrderNum INTEGER
);

CREATE TABLE TGroupChannel (
    ID INTEGER PRIMARY KEY,
    Name TEXT,
    GroupDeviceID INTEGER REFERENCES TGroupDevice(ID) ON DELETE CASCADE,
    NO INTEGER,
    StreamType INTEGER,
    StreamContent INTEGER,
    StreamProtocol INTEGER,
    OrderNum INTEGER,
    VirtualChID INTEGER
);

-- FactoryType is missing in files of older installations; the device table
-- access adds it there.
CREATE TABLE TDevice (
    ID INTEGER NOT NULL PRIMARY KEY,
    Name TEXT,
    Address TEXT,
    DeviceID TEXT,
    IDType INTEGER,
    Port INTEGER,
    User TEXT,
    Password TEXT,
    ChannelNum INTEGER,
    IsVirtualDevice INTEGER,
    FactoryType INTEGER
);

CREATE TABLE TSystemLog (
    ID INTEGER PRIMARY KEY,
    UserID INTEGER REFERENCES TUser(ID) ON DELETE CASCADE,
    HappenTime DATETIME,
    LogType INTEGER,
    Content TEXT,
    Comment TEXT
);

-- The group columns are NULL where a row concerns no group, device or channel.
CREATE TABLE TOperationLog (
    ID INTEGER PRIMARY KEY,
    UserID INTEGER REFERENCES TUser(ID) ON DELETE CASCADE,
    GroupID INTEGER REFERENCES TGroup(ID) ON DELETE CASCADE,
    GroupDeviceID INTEGER REFERENCES TGroupDevice(ID) ON DELETE CASCADE,
    GroupChannelID INTEGER REFERENCES TGroupChannel(ID) ON DELETE CASCADE,
    HappenTime DATETIME,
    LogType INTEGER,
    Content TEXT,
    Comment TEXT
);

CREATE TABLE TAlarmLog (
    ID INTEGER PRIMARY KEY,
    UserID INTEGER REFERENCES TUser(ID) ON DELETE CASCADE,
    GroupID INTEGER REFERENCES TGroup(ID) ON DELETE CASCADE,
    GroupDeviceID INTEGER REFERENCES TGroupDevice(ID) ON DELETE CASCADE,
    GroupChannelID INTEGER REFERENCES TGroupChannel(ID) ON DELETE CASCADE,
    HappenTime DATETIME,
    LogType INTEGER,
    Content INTEGER,
    Comment TEXT
);

-- Administrators (Type 1) get full rights on every device and channel added
-- after them, whoever adds it. The super user needs no rows, operators get
-- theirs from the rights editor.
CREATE TRIGGER Insert_Device AFTER INSERT ON TDevice
BEGIN
    INSERT INTO TDeviceRight (UserID, DeviceID, DeviceConfig, Dualtalk)
        SELECT ID, NEW.ID, 1, 1 FROM TUser WHERE Type = 1;
END;

CREATE TRIGGER Insert_GroupChannel AFTER INSERT ON TGroupChannel
BEGIN
    INSERT INTO TChannelRight (UserID, GroupChannelID, LiveView, PTZControl, Capture, Record,
                               Playback, DownloadRecord, RemoteRecord)
        SELECT ID, NEW.ID, 1, 1, 1, 1, 1, 1, 1 FROM TUser WHERE Type = 1;
END;

-- Log searches and the daily purge select by time; without these a search of
-- one day reads every row of a log.
CREATE INDEX IdxSystemLogTime ON TSystemLog(HappenTime);
CREATE INDEX IdxOperationLogTime ON TOperationLog(HappenTime);
CREATE INDEX IdxAlarmLogTime ON TAlarmLog(HappenTime);
-- Rights are read and written per user and node: without these a user
-- saved over a large installation scanned the whole table once a channel.
CREATE INDEX IdxChannelRightUser ON TChannelRight(UserID, GroupChannelID);
CREATE INDEX IdxDeviceRightUser ON TDeviceRight(UserID, DeviceID);

-- Channels that a virtual device (a TDevice row with IsVirtualDevice set)
-- borrows from real devices, in the order of RowNo. A row whose real device
-- is gone stays and shows offline.
CREATE TABLE TVirtualChannel (
    ID INTEGER PRIMARY KEY,
    VirtualDeviceID INTEGER REFERENCES TDevice(ID) ON DELETE CASCADE,
    RealDeviceID INTEGER,
    ChannelNo INTEGER,
    RowNo INTEGER
);

-- Which channel node records under which local-record strategy.
CREATE TABLE TLocalRecordSchedule (
    ChannelID INTEGER REFERENCES TGroupChannel(ID) ON DELETE CASCADE,
    StrategyID INTEGER,
    IsChecked INTEGER,
    IsStart INTEGER
);

-- Alarm linkage strategies. AUTOINCREMENT: the ID of a deleted strategy
-- never comes back, so nothing that still names it can reach a later one.
CREATE TABLE TAlarmConfigStrategy (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Name TEXT
);

-- What a strategy does for one alarm kind (AlarmType 0 motion, 1 I/O input,
-- 2 video loss): three rows per strategy, written with it and gone with it.
-- Times are minutes.
CREATE TABLE TAlarmConfig (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    StrategyID INTEGER REFERENCES TAlarmConfigStrategy(ID) ON DELETE CASCADE,
    TriggerCapture INTEGER,
    TriggerRecord INTEGER,
    TriggerRecordTime INTEGER,
    TriggerPopup INTEGER,
    TriggerPopupTime INTEGER,
    TriggerSound INTEGER,
    SoundFilePath TEXT,
    CapturePicCount INTEGER,
    AlarmType INTEGER
);

-- Which channel node follows which alarm strategy.
CREATE TABLE TChannelAlarmStrategy (
    ChannelID INTEGER REFERENCES TGroupChannel(ID) ON DELETE CASCADE,
    StrategyID INTEGER REFERENCES TAlarmConfigStrategy(ID) ON DELETE CASCADE
);
-- A tick rewrites the rows of each channel below the node: without these a
-- tick on a large tree, and every cascade, scans the whole table per row.
CREATE INDEX IdxChannelAlarmStrategyChannel ON TChannelAlarmStrategy(ChannelID);
CREATE INDEX IdxChannelAlarmStrategyStrategy ON TChannelAlarmStrategy(StrategyID);
CREATE INDEX IdxAlarmConfigStrategy ON TAlarmConfig(StrategyID);

-- Local-record strategies: the live stream their channels record (0 main,
-- 1 sub) and after how many minutes a record continues in a new file.
CREATE TABLE TLocalRecordStrategy (
    ID INTEGER PRIMARY KEY,
    Name TEXT,
    LocalRecordStreamType INTEGER,
    SwitchFileTime INTEGER
);

-- The half hours a strategy records on a weekday (0 every day, 1 Monday to
-- 7 Sunday). A mask is the unsigned decimal text of the sum of 2^i over the
-- recorded half hours i (0 is 00:00 to 00:29).
CREATE TABLE TLocalRecordStrategyTime (
    ID INTEGER PRIMARY KEY,
    weekDay INTEGER,
    NomalRecord TEXT,
    MotionRecord TEXT,
    AlarmRecord TEXT,
    StrategyID INTEGER REFERENCES TLocalRecordStrategy(ID) ON DELETE CASCADE
);

-- Every scheduled record file: whose channel, where, when it was started
-- and the span of stream time it holds. Times are "yyyyMMdd hh:mm:ss", so
-- their text order is their time order; an open file has empty spans.
CREATE TABLE TLocalRecordFileInfo (
    ID INTEGER PRIMARY KEY,
    GroupDevId INTEGER,
    ChannelId INTEGER,
    filePath TEXT,
    SaveTime TEXT,
    StartTime TEXT,
    EndTime TEXT
);
CREATE INDEX IdxLocalRecordFileSaveTime ON TLocalRecordFileInfo(SaveTime);
