/*
 * Compares the free megabytes of a folder's volume with the configured reserve and turns a
 * shortage into signals. doWork() starts a repeating timer, each tick runs checkFreeSpace() on the
 * video folder if the setting allows it, and wmQuit() ends the timer.
 */
#include "lulocaldiskinfo.h"

#include "core/freediskspace.h"
#include "core/settings.h"
#include "data/luclock.h"

#include <QTimerEvent>

LULocalDiskInfo *LULocalDiskInfo::instance()
{
    static auto *const s_instance = new LULocalDiskInfo;
    return s_instance;
}

LULocalDiskInfo::LULocalDiskInfo(FreeDiskSpace *source, QObject *parent)
    : QObject(parent), m_source(source)
{
}

FreeDiskSpace *LULocalDiskInfo::source() const
{
    return m_source ? m_source : FreeDiskSpace::instance();
}

qint64 LULocalDiskInfo::freeSpaceMB(const QString &path) const
{
    return source()->freeMegabytes(path);
}

qint64 LULocalDiskInfo::driveSpaceMB(const QString &path) const
{
    qint64 total = 0;
    qint64 free = 0;
    return source()->spaceMegabytes(path, &total, &free) ? total : 0;
}

bool LULocalDiskInfo::checkFreeSpace(const QString &path)
{
    const qint64 free = freeSpaceMB(path);
    if (free == 0 || free >= Service::getSettings()->diskFree.value())
        return false;
    emit showMessageRequest(path);
    // With a reserve of 1000 MB, 500 MB free asks for the toast alone and 299 MB for both.
    if (free < StopRecordBelowMB)
        emit stopRecordRequest(path);
    return true;
}

void LULocalDiskInfo::doWork()
{
    // Qt starts and kills timers only from the object's own thread, so both slots must run there.
    if (!m_timerId)
        m_timerId = startTimer(LUClock::instance()->timerInterval(PeriodMs));
}

void LULocalDiskInfo::wmQuit()
{
    if (m_timerId)
        killTimer(m_timerId);
    m_timerId = 0;
}

void LULocalDiskInfo::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timerId)
        return;
    Settings *settings = Service::getSettings();
    if (settings->diskFreeCheck.value())
        checkFreeSpace(settings->videoFolder.value());
}
