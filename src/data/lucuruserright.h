#pragma once

#include <QList>
#include <QObject>

class LUChannelRight;
class LUDeviceRight;
class LUUser;
class LUUserBaseRight;

// The logged-in user's rights, read once when he becomes the current user;
// the checks never touch the database. The super user passes every check.
// Devices are named by their "TDevice" ID, channel nodes by their
// "TGroupChannel" ID.
class LUCurUserRight : public QObject
{
    Q_OBJECT
public:
    explicit LUCurUserRight(const LUUser *user, QObject *parent = nullptr);
    ~LUCurUserRight() override;

    bool hasDeviceRight() const;
    bool hasGroupRight() const;
    bool hasLogRight() const;
    bool hasEmapRight() const;
    bool hasLocalRecordScheduleRight() const;
    bool hasAlarmConfigRight() const;
    bool hasReportRight() const;

    bool canAddUser() const;
    bool canModifyUser() const;

    bool canConfigDevice(qint64 deviceId) const;

    bool canLiveView(qint64 groupChannelId) const;
    bool canControlPtz(qint64 groupChannelId) const;
    bool canCapture(qint64 groupChannelId) const;
    bool canRecord(qint64 groupChannelId) const;
    bool canPlayback(qint64 groupChannelId) const;
    bool canDownloadRecord(qint64 groupChannelId) const;
    // The one check that a channel without a row passes.
    bool canLocalPlayback(qint64 groupChannelId) const;

    LUDeviceRight *deviceRight(qint64 deviceId) const;
    LUChannelRight *channelRight(qint64 groupChannelId) const;
    void removeDeviceRight(qint64 deviceId);
    void removeChannelRight(qint64 groupChannelId);
    // The models append the rows of devices and channels that an
    // administrator adds; the cache owns what is in the lists.
    QList<LUDeviceRight *> &deviceRightList();
    QList<LUChannelRight *> &channelRightList();

    // What this user may hand on to the users he edits, flag by flag in the
    // order of the tables' columns.
    QList<bool> baseFlags() const;
    QList<bool> deviceFlags(qint64 deviceId) const;
    QList<bool> channelFlags(qint64 groupChannelId) const;

private:
    bool isSuperUser() const;
    bool baseFlag(int index) const;
    bool channelFlag(qint64 groupChannelId, int index, bool withoutRow) const;

    QList<LUChannelRight *> m_channelRights;
    QList<LUDeviceRight *> m_deviceRights;
    LUUserBaseRight *m_baseRights = nullptr;
};
