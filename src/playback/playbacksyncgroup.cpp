/*
 * Runs several playback windows on one player instance of a single device. start picks the device
 * and leading window, creates the instance, lets the windows join and then starts the player; a
 * timer moves the shared pointer to the player's time. Transport calls pass through setMode, which
 * tells the device, stores the mode and signals it. stop undoes all this, and is also reached from
 * the destructor and from the player's end message.
 */
#include "playbacksyncgroup.h"

#include "playbackspeed.h"

#include "data/luclock.h"
#include "data/lugroupchannel.h"
#include "device/deviceblocks.h"
#include "device/devicecustomevents.h"
#include "device/devicefacade.h"
#include "device/ludevice.h"
#include "core/languagetable.h"
#include "localrecord/filesearch.h"
#include "widgets/model_msghelper.h"

#include "rodede/rodede.h"

#include <QTimer>

using namespace PlaybackSpeed;

PlaybackSyncGroup::PlaybackSyncGroup(SyncWindows *windows, QObject *parent)
    : QObject(parent), m_windows(windows)
{
    m_pointerTimer = new QTimer(this);
    m_pointerTimer->setInterval(LUClock::instance()->timerInterval(PointerIntervalMs));
    connect(m_pointerTimer, &QTimer::timeout, this, &PlaybackSyncGroup::movePointer);
}

PlaybackSyncGroup::~PlaybackSyncGroup()
{
    // stop calls into the windows and emits modeChanged, so the SyncWindows object must still
    // exist when the group is destroyed.
    if (m_instance)
        stop();
}

PlaybackSyncGroup::StartResult PlaybackSyncGroup::start(const QDate &day)
{
    // An open group is left as it is and the day passed in is ignored; call stop first to change
    // the day.
    if (m_instance)
        return StartResult::Started;
    int lead = -1;
    LUDevice *device = nullptr;
    // The loop runs to the last window without a break, so the lead ends up as the highest
    // position with records.
    for (int w = 0; w < m_windows->windowCount(); ++w) {
        LUGroupChannel *channel = m_windows->channel(w);
        if (!channel || m_windows->recordCount(w) <= 0)
            continue;
        LUDevice *own = channel->realDevice.data();
        // One instance plays the streams of one device only.
        if (device && own && (own->ID != device->ID || own->FactoryType != device->FactoryType)) {
            if (Model_MsgHelper *helper = Service::getMsgHelper())
                helper->showMessage(languageText(1114));
            return StartResult::TwoDevices;
        }
        if (own)
            device = own;
        lead = w;
    }
    if (lead < 0 || !device || !day.isValid())
        return StartResult::NothingToPlay;

    m_session = device->getSession();
    QByteArray info;
    // A failed query leaves kind 0, for which fastExtra gives 0.
    m_controlKind = device->queryDevInfo(m_session, info) == 0
                        ? DeviceBlocks::u8(info, InfoPlaybackControl)
                        : 0;
    const PlayInstanceRequest request{this, reinterpret_cast<qintptr>(this)};
    m_instance = DevCreatePlayInstance(device->FactoryType, &m_session, &request, 0);
    if (!m_instance) {
        m_session = nullptr;
        return StartResult::DeviceRefused;
    }
    m_device = device;
    m_leadWindow = lead;
    // Every window is asked to join, with or without records, and before the player starts.
    for (int w = 0; w < m_windows->windowCount(); ++w)
        m_windows->joinGroup(w, m_instance);
    DevStartPlay(m_session, m_instance, 0);
    m_day = day;
    m_pointerTimer->start();
    // The pointer stands at midnight until the timer reads a first played time.
    m_windows->setSharedPointer(true, QTime(0, 0));
    m_mode = Play;
    emit modeChanged(m_mode);
    return StartResult::Started;
}

// Needs an open group, because the instance is dereferenced unchecked; the callers test it.
void PlaybackSyncGroup::setMode(int mode, int extra)
{
    DevSetPlayMode(m_session, m_instance->playerInstance, mode, 1, m_leadWindow, extra);
    m_mode = mode;
    emit modeChanged(m_mode);
}

void PlaybackSyncGroup::play()
{
    if (!m_instance || m_mode == Play)
        return;
    setMode(Play, 0);
}

void PlaybackSyncGroup::pause()
{
    if (m_instance)
        setMode(Pause, 0);
}

void PlaybackSyncGroup::faster()
{
    if (!m_instance)
        return;
    const int next = PlaybackSpeed::faster(m_mode);
    // The extra depends on both ends of the step, so it is worked out while m_mode still holds the
    // old mode. With kind 1, going from 1 to 16 sends 0 and from 16 to 17 sends 1000.
    if (next != m_mode)
        setMode(next, fastExtra(m_mode, next, m_controlKind));
}

void PlaybackSyncGroup::slower()
{
    if (!m_instance)
        return;
    const int next = PlaybackSpeed::slower(m_mode);
    if (next != m_mode)
        setMode(next, fastExtra(m_mode, next, m_controlKind));
}

void PlaybackSyncGroup::seek(const QTime &time)
{
    if (!m_instance || !time.isValid() || !m_day.isValid())
        return;
    // The wall-clock time is taken as UTC, so no zone shift enters the microseconds.
    const qint64 timeUs = qint64(dateTimeToMicroseconds(QDateTime(m_day, time, Qt::UTC)));
    // This factory type seeks the whole instance in one call; the others are stopped, moved window
    // by window and started again.
    if (m_device && m_device->FactoryType == 1) {
        DevRecordPlaySeek(m_session, m_instance, timeUs);
        return;
    }
    DevStopPlay(m_session, m_instance, 0);
    for (int w = 0; w < m_windows->windowCount(); ++w)
        if (m_windows->channel(w) && m_windows->isPlaying(w))
            m_windows->seekWindow(w, timeUs);
    DevStartPlay(m_session, m_instance, 0);
    // A restarted player plays; a paused group must stay paused and say so.
    if (m_mode != Play)
        DevSetPlayMode(m_session, m_instance->playerInstance, m_mode, 1, m_leadWindow,
                       fastExtra(m_mode, m_mode, m_controlKind));
    emit modeChanged(m_mode);
}

void PlaybackSyncGroup::stop()
{
    if (!m_instance)
        return;
    // The device calls need the session and instance, so the fields are cleared only after them.
    // The mode signal comes last, when isOpen already answers false.
    DevStopPlay(m_session, m_instance, 0);
    DevDestroyPlayInstance(&m_session, m_instance, 0);
    for (int w = 0; w < m_windows->windowCount(); ++w)
        m_windows->stopWindow(w);
    m_pointerTimer->stop();
    m_windows->setSharedPointer(false, QTime(0, 0));
    m_day = QDate();
    m_instance = nullptr;
    m_device = nullptr;
    m_session = nullptr;
    m_leadWindow = -1;
    m_mode = Stopped;
    emit modeChanged(m_mode);
}

void PlaybackSyncGroup::movePointer()
{
    if (!m_instance)
        return;
    const qint64 t = DevGetCurPlayedTime(m_session, m_instance->playerInstance, 1, m_leadWindow);
    // Without a positive time the pointer and the windows keep what they show.
    if (t <= 0)
        return;
    for (int w = 0; w < m_windows->windowCount(); ++w)
        m_windows->showPlayedTime(w);
    m_windows->setSharedPointer(true, dateTimeFromMicroseconds(quint64(t)).time());
}

void PlaybackSyncGroup::customEvent(QEvent *event)
{
    if (event->type() != QEvent::Type(PlayStatusEventType)) {
        QObject::customEvent(event);
        return;
    }
    const auto *status = static_cast<QConnectEvent *>(event);
    // A status that arrives after the group closed is ignored. On the end message modeChanged(2)
    // goes out before closed, and closed is not sent for a stop made by a caller.
    if (m_instance && status->code() == RODEDE_MSG_END) {
        stop();
        emit closed();
    }
}
