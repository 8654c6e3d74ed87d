#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>

class LUDevice;
class LUVirtualChannel;

// What a device connection object announces to the parts above the data
// layer (the device-message distributor, the alarm model, the local record
// operator): start-up connects them with direct connections, so the device
// layer never names them and the receivers act before the device goes on.
class DeviceEvents : public QObject
{
    Q_OBJECT
public:
    static DeviceEvents *instance();

signals:
    // The device's login state or channel states changed; its row in the
    // device list is refreshed unless rowKept.
    void loginStateChanged(LUDevice *device, bool rowKept = false);
    // Bring the device's group-tree nodes up to date.
    void viewsRefreshNeeded(LUDevice *device);
    // Close every live view and playback of the device's channels.
    void loggingOut(LUDevice *device);
    // A second after a login: views waiting for the device reopen its channels.
    void loginAnnounced(LUDevice *device);
    // online: eight words, bit k % 32 of word k / 32 for channel k.
    void channelsOnline(LUDevice *device, const quint32 *online);
    void channelStateReported(LUDevice *device, int channel, int state);
    // kind: 566 perimeter rules, 568 object detection.
    void analysisReported(LUDevice *device, int kind);
    // Alarm types 189, 191, 192 with their payload as received.
    void alarmReported(LUDevice *device, int type, const QByteArray &payload);
    // Device event 213 as received.
    void deviceEventReported(LUDevice *device, const QByteArray &payload);
    // Alarm reports (those above and 213) dropped before they were read,
    // more than the bound waiting: said once their queue has emptied.
    void alarmReportsDropped(quint64 count);
    // A status block (610, 614) to show as marks on live video.
    void statusMarksReported(LUDevice *device, const QByteArray &block);
    // A status block (610, 614) for the status report files.
    void statusReportBlock(LUDevice *device, const QByteArray &block);
    // The per-channel status records (616) were stored.
    void statusRecordsReported(LUDevice *device);
    // Play notices: 306 main streams stopped, 307 remote playback stopped.
    void playNotice(LUDevice *device, int code);
    // The views of one virtual channel of a virtual device close.
    void virtualChannelClosing(qint64 deviceId, qint64 virtualChannelId);
    // The operator followed the link of the toast that said the device was
    // refused for a changed certificate: its trust is to be offered.
    void certificateTrustAsked(LUDevice *device);

    // The device has a new channel count for its TDevice row. The row is
    // written a moment later, with the counts of other devices; once it was,
    // the device announces the count given (LUDevice::channelNumStored).
    void channelCountChanged(LUDevice *device, int announcement);
    // A new name for the device: the TDevice row and the group tree take it;
    // *stored becomes true when the row was written.
    void nameCommitted(LUDevice *device, const QString &name, bool *stored);
    // The stored TVirtualChannel rows of a virtual device, in RowNo order,
    // appended to *channels as new objects the device takes over.
    void virtualChannelsLoading(LUDevice *device, QList<LUVirtualChannel *> *channels);
    // A virtual channel's row: inserted when its ID is -1 (the ID is set),
    // else its RowNo updated; *stored becomes true when that worked.
    void virtualChannelStoring(LUVirtualChannel *channel, bool *stored);
    // A virtual channel leaves the database, the group tree and the views;
    // *removed becomes true when its row was deleted.
    void virtualChannelRemoving(LUDevice *device, LUVirtualChannel *channel, bool *removed);

    // For the local record operator and the alarm model.
    void deviceOnline(LUDevice *device);
    void deviceOffline(LUDevice *device);
    // A login failed: alarm linkage ends and record streams are dropped.
    void loginFailed(LUDevice *device);

    // The device's status report says new firmware waits for an FTP
    // upgrade: it joins the upgrade dialog, and with startNow the upgrade
    // starts there at once.
    void ftpUpgradeOffered(LUDevice *device, bool startNow);
    // Progress of the device's FTP upgrade (state 1 with a percentage; 0, 2
    // and 3 as reported), or with remove the device left: its row goes.
    void ftpUpgradeState(LUDevice *device, int state, int percent, bool remove);

private:
    DeviceEvents() = default;
};
