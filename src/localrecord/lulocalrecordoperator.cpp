#include "lulocalrecordoperator.h"

#include "data/lugroupchannel.h"
#include "data/lurecordschemodelmanager.h"

#include <QMutexLocker>

// No record runs before the record files and their schedule tick exist, so
// stopping one has nothing to stop; what the callers rely on besides (the
// channel flags and the status table) is kept here.

LULocalRecordOperator *LULocalRecordOperator::instance()
{
    // Made on first use from any thread; kept until the process ends.
    static auto *const s_instance = new LULocalRecordOperator;
    return s_instance;
}

LULocalRecordOperator::LULocalRecordOperator() : mutex(LURecordScheModelManager::instance()->mutex)
{}

void LULocalRecordOperator::stopRecording(LUGroupChannel *channel)
{
    Q_UNUSED(channel)
}

void LULocalRecordOperator::removeChannel(LUGroupChannel *channel)
{
    if (!channel)
        return;
    channel->IsChecked = false;
    channel->IsStart = false;
    QMutexLocker locker(&m_statusLock);
    m_status.remove(channel);
}

void LULocalRecordOperator::reportStatus(LUGroupChannel *channel, int code)
{
    {
        QMutexLocker locker(&m_statusLock);
        m_status.insert(channel, code);
    }
    emit recordStatusChanged(channel, code);
}

int LULocalRecordOperator::status(LUGroupChannel *channel) const
{
    QMutexLocker locker(&m_statusLock);
    return m_status.value(channel, -1);
}

void LULocalRecordOperator::dropDeviceStreams(LUDevice *device)
{
    Q_UNUSED(device)
}

void LULocalRecordOperator::stopDeviceRecords(LUDevice *device)
{
    if (!device)
        return;
    QMutexLocker locker(&m_statusLock);
    for (auto it = m_status.begin(); it != m_status.end();) {
        const LUGroupChannel *channel = it.key();
        if (channel->realDevice == device || channel->virtualDevice == device)
            it = m_status.erase(it);
        else
            ++it;
    }
}

void LULocalRecordOperator::stopVirtualChannelRecords(qint64 virtualChannelId)
{
    if (virtualChannelId == -1)
        return;
    QMutexLocker locker(&m_statusLock);
    for (auto it = m_status.begin(); it != m_status.end();) {
        const LUGroupChannel *channel = it.key();
        if (channel->isVirtual && channel->VirtualChID == virtualChannelId)
            it = m_status.erase(it);
        else
            ++it;
    }
}

void LULocalRecordOperator::StopRecordForMOdifyDev() {}
