#pragma once

#include "streamhandler.h"

#include <QByteArray>

// A firmware upgrade: the device takes the file, reports how much arrived,
// checks it and reports the outcome (for camera upgrades, per camera).
class UpgradeHandler : public StreamHandler
{
    Q_OBJECT

public:
    UpgradeHandler(SimDevice *device, DeviceSession *session);
    ~UpgradeHandler() override;

    quint32 open(const dodiv::wire::Message &request, dodiv::wire::Writer *reply) override;
    void start() override;
    void message(const dodiv::wire::Message &message) override;

private:
    void progress(quint32 percent);
    void cameraRecord(int total, qint8 code, qint8 value);
    void finishUpgrade();
    void writeStep();
    void end(quint32 code);

    quint32 m_type = 0;
    quint32 m_channelMask = 0; // camera upgrades: bit n for channel n + 1
    qint64 m_total = 0;
    QByteArray m_file;
    int m_percent = -1;
    bool m_busy = false;
    bool m_owner = false; // this upgrade holds the device's upgrade flag
    bool m_ended = false;
};
