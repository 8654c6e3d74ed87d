#pragma once

// What the record engine needs around it in a test: a PC clock the test
// sets, the emulator's recorder logged in through the facade, one group
// device with the channel "Door" and a strategy "always" that holds it.

#include "data/luclock.h"
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "data/lulocalrecordstrategy.h"
#include "data/lulocalrecordstrategytime.h"
#include "data/lurecordschemodelmanager.h"
#include "device/ludevice.h"

#include "support/devicefixture.h"

#include <QElapsedTimer>
#include <QMutex>

#include <atomic>
#include <memory>

// The session of a device logged in by the test itself.
class LUDeviceTestAccess
{
public:
    static void setSession(LUDevice &device, QLUFactory *session) { device.m_session = session; }
};

// A PC clock that the test sets and that runs on from there; read by the
// operator's thread. Its timers may fire more often than the span they are
// given: a tick that reads the clock then only looks sooner, the clock
// itself keeps real pace.
class TestClock : public LUClock
{
public:
    QDateTime now() const override
    {
        QMutexLocker locker(&m_lock);
        return m_running ? m_base.addMSecs(m_since.elapsed()) : m_base;
    }
    int timerInterval(qint64 wallMs) const override
    {
        return LUClock::timerInterval(wallMs / m_timersFaster);
    }
    // Timers started from now on fire times as often.
    void setTimersFaster(int times) { m_timersFaster = qMax(1, times); }
    void set(const QDateTime &time, bool running)
    {
        QMutexLocker locker(&m_lock);
        m_base = time;
        m_running = running;
        m_since.start();
    }
    void step(int seconds)
    {
        QMutexLocker locker(&m_lock);
        m_base = m_base.addSecs(seconds);
    }

private:
    mutable QMutex m_lock;
    QDateTime m_base = QDateTime::currentDateTime();
    QElapsedTimer m_since;
    bool m_running = false;
    std::atomic<int> m_timersFaster{1};
};

class EngineRig
{
public:
    static constexpr qint64 GroupDeviceId = 5;
    static constexpr qint64 ChannelId = 12;

    // Starts the fleet, logs in and makes the tree and the strategy; the
    // failure, or an empty string.
    QString start()
    {
        const QString error = startFleet(&devsim);
        if (!error.isEmpty())
            return error;
        login = std::make_unique<FacadeLogin>(devsim.port(QStringLiteral("dvr")));
        if (!login->online())
            return QStringLiteral("the recorder did not come online");
        device.ID = 1;
        LUDeviceTestAccess::setSession(device, login->session);
        device.setLoginState(LUDevice::Online);

        node = new LUGroupDevice(QStringLiteral("Gate"), int(GroupDeviceId), &group);
        node->setDevice(&device);
        channel = new LUGroupChannel(QStringLiteral("Door"), 1, GroupDeviceId, 1, node);
        channel->ID = ChannelId;
        channel->realDevice = &device;
        node->channels().append(channel);

        strategy = LURecordScheModelManager::instance()->newStrategy(QStringLiteral("always"));
        if (!strategy)
            return QStringLiteral("no strategy");
        strategy->channels.append(channel);
        channel->recordStrategy = strategy;
        return QString();
    }

    // The strategy's day rows: halfHours of the weekday (0 every day, -1
    // none).
    bool setTimes(int weekDay, const QList<int> &halfHours)
    {
        QList<LULocalRecordStrategyTime *> times;
        if (weekDay >= 0) {
            auto *time = new LULocalRecordStrategyTime;
            time->weekDay = weekDay;
            time->StrategyID = strategy->ID;
            for (int slot : halfHours)
                time->NomalRecord.setBit(slot);
            times.append(time);
        }
        return LURecordScheModelManager::instance()->replaceTimesOfStrategy(strategy->ID, times);
    }

    bool setDeviceClock(const QDateTime &time)
    {
        return devsim.ok(
            {{"cmd", "clock"}, {"device", "dvr"}, {"time", time.toString(Qt::ISODate)}});
    }

    // A media time in microseconds, also one no date text can hold.
    bool setDeviceClockUs(qint64 us)
    {
        return devsim.ok(
            {{"cmd", "clockUs"}, {"device", "dvr"}, {"us", QString::number(us)}});
    }

    void logout()
    {
        LUDeviceTestAccess::setSession(device, nullptr);
        login.reset();
    }

    DevsimFixture devsim;
    std::unique_ptr<FacadeLogin> login;
    LUDevice device;
    LUGroup group;
    LUGroupDevice *node = nullptr;
    LUGroupChannel *channel = nullptr;
    LULocalRecordStrategy *strategy = nullptr;
};
