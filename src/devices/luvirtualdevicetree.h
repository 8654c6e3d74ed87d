#pragma once

#include <QList>
#include <QPointer>
#include <QTreeWidget>

class LUDevice;
class LUVirtualChannel;

// The virtual devices being edited, with their channels. Works on copies of
// the stored virtual devices and on new devices, and only marks the stored
// ones (delete, rename, remove a channel); nothing reaches the database
// until the result is applied. Without a confirmed result every mark it set
// is cleared again and the copies are freed.
class LUVirtualDeviceTree : public QTreeWidget
{
    Q_OBJECT
public:
    // Fills itself from the devices model.
    explicit LUVirtualDeviceTree(QWidget *parent = nullptr);
    ~LUVirtualDeviceTree() override;

    void loadVirtualDevices(const QList<LUDevice *> &all);
    // Copies one channel (channel >= 0) or every free channel of real into
    // the current virtual device; the number added or a negative code of
    // VirtualDeviceEdits. report: tell the outcome.
    int importChannels(LUDevice *real, int channel, bool report);

    // Entry i belongs to top-level item i: working copies and new devices.
    const QList<LUDevice *> &devices() const { return m_devices; }
    // Hands the devices over (the caller owns them) and keeps the marks.
    QList<LUDevice *> takeDevices();
    bool ownsDevices() const { return m_ownsDevices; }
    // Clears every mark set on stored devices and channels so far.
    void discardEdits();

    // The label of a channel item: the real device's name and the number,
    // or the number alone when the real device is gone.
    static QString channelText(const LUDevice *real, int number);

public slots:
    void OnAddDev();
    void OnModify();
    void OnDelete();

private:
    QTreeWidgetItem *appendDeviceItem(LUDevice *entry, LUDevice *itemDevice, const QString &icon);
    void appendChannelItem(QTreeWidgetItem *parent, const LUDevice *real, int number,
                           const QString &icon);
    bool nameTaken(const QString &name) const;
    LUDevice *storedDeviceOf(QTreeWidgetItem *item) const;
    void removeDevice(QTreeWidgetItem *item);
    void deleteChannel(QTreeWidgetItem *deviceItem, int index);
    void deleteDevice(QTreeWidgetItem *deviceItem);

    QList<LUDevice *> m_devices;
    bool m_ownsDevices = true;
    QList<QPointer<LUDevice>> m_markedDevices;
    QList<QPointer<LUVirtualChannel>> m_markedChannels;
};
