#pragma once

#include "device/lumodel_base.h"

#include <QList>
#include <QString>

class LUDevice;
class LUGroupDevice;

// A group of the tree: one TGroup row. Owns its group devices.
class LUGroup : public LUModel_Base
{
    Q_OBJECT
public:
    enum ConflictKind { DeviceSameDevice = 0, DeviceSameName = 1 };

    explicit LUGroup(QObject *parent = nullptr);
    LUGroup(const QString &name, quint16 order, QObject *parent);
    // A copy for the local playback tree: ID and name, no group devices.
    LUGroup(const LUGroup *other, QObject *parent);
    ~LUGroup() override;

    bool setChecked(char state) override;

    QList<LUGroupDevice *> &groupDevices() { return m_groupDevices; }
    const QList<LUGroupDevice *> &groupDevices() const { return m_groupDevices; }
    LUGroupDevice *groupDeviceAt(int position) const;

    // Rebuilds the group devices and their channels from the database.
    void loadGroupDevices();
    // Takes a group device as this group's own at the position and wires it.
    void insertGroupDevice(int position, LUGroupDevice *node);
    // Deletes the node's row and then the node; false (node kept) when the
    // row cannot be deleted.
    bool removeGroupDevice(LUGroupDevice *node);
    bool removeGroupDeviceAt(int position);
    // Takes the node out of the list without deleting it or its row.
    void detachGroupDevice(LUGroupDevice *node);
    // 1 same device, 2 same name (by kind); 0 none. The candidate's own
    // entry is skipped.
    int findDeviceConflict(const LUGroupDevice *candidate, int kind) const;
    // Whether two nodes stand for the same device: the same object, or the
    // same key (cloud ID, else address and port; virtual devices by object).
    static bool sameDevice(const LUDevice *a, const LUDevice *b);
    // Stable sort by name (UTF-16 code units).
    void sortGroupDevices();

    qint64 ID = -1;
    QString Name;
    quint16 OrderNum = 0;
    int recordCheckState = 0;

signals:
    void checkStateChange();
    void dostroyDev(LUGroupDevice *node);

public slots:
    void destroyedResponse(QObject *object);
    void checkStateChangeResponse();

private:
    QList<LUGroupDevice *> m_groupDevices;
};
