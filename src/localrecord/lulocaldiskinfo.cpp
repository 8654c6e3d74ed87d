#include "lulocaldiskinfo.h"

#include "core/freediskspace.h"
#include "core/settings.h"

#include <QAtomicInt>
#include <QTimerEvent>

namespace {
QAtomicInt s_checkInterval(20000);
}

LULocalDiskInfo *LULocalDiskInfo::instance()
{
    static auto *const s_instance = new LULocalDiskInfo;
    return s_instance;
}

void LULocalDiskInfo::setCheckInterval(int ms)
{
    s_checkInterval.storeRelaxed(ms > 0 ? ms : 20000);
}

void LULocalDiskInfo::doWork()
{
    if (m_timerId)
        killTimer(m_timerId);
    m_timerId = startTimer(s_checkInterval.loadRelaxed());
}

void LULocalDiskInfo::wmQuit()
{
    if (m_timerId) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
}

void LULocalDiskInfo::timerEvent(QTimerEvent *event)
{
    Q_UNUSED(event);
    checkOnce();
}

void LULocalDiskInfo::checkOnce()
{
    const Settings *settings = Service::getSettings();
    if (!settings->diskFreeCheck.value())
        return;
    const qint64 limit = settings->diskFree.value();
    for (const QString &path : {settings->videoFolder.value(), settings->pictureFolder.value()}) {
        qint64 total = 0;
        qint64 free = 0;
        // A drive that cannot be read says nothing about its space.
        if (path.isEmpty() ||
            !FreeDiskSpace::instance()->spaceMegabytes(path, &total, &free))
            continue;
        if (free >= limit) {
            m_reported.remove(path);
            continue;
        }
        if (!m_reported.contains(path)) {
            m_reported.insert(path);
            emit showMessageRequest(path);
        }
    }
}
