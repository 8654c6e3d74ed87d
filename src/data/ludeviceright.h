#pragma once

#include <QObject>

// A user's rights on one device: one "TDeviceRight" row.
class LUDeviceRight : public QObject
{
    Q_OBJECT
public:
    static constexpr int FlagCount = 2;

    explicit LUDeviceRight(QObject *parent = nullptr);
    // The copy has no parent.
    LUDeviceRight(const LUDeviceRight &other);

    void setAllowed(qint64 userId, qint64 deviceId);
    void setDenied(qint64 userId, qint64 deviceId);

    // DeviceConfig, Dualtalk.
    QList<bool> flags() const;
    void setFlags(const QList<bool> &flags);

    qint64 UserID = -1;
    qint64 DeviceID = -1;
    bool DeviceConfig = false;
    bool Dualtalk = false;
};
