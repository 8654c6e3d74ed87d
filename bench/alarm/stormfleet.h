#pragma once

#include "mediaui/alarmsoundplayer.h"

#include <QString>

class DevsimFixture;

// The emulated recorders of the alarm storms: devsim plays them, the
// client's database holds them in a group "Storm" with their channels
// ("c0", "c1", ...), the models are started and every one is online.
class StormFleet
{
public:
    // Recorders named prefix + number (two digits from 10 on, 1-based).
    StormFleet(QString prefix, int devices, int channels);

    // Empty when every recorder is online, else why not.
    QString start(DevsimFixture *devsim) const;

    // How the client's nodes listen for alarms: subscribed as the main
    // window subscribes them (the device asked for its alarms), or by the
    // node's field alone.
    enum class Listening { Subscribed, FieldOnly };
    // The client of a storm: a fresh database, the super user, the log
    // writer on its thread as the main window starts it, the recorders
    // online (start), the alarm sound on and silent, every node listening.
    // Empty when ready, else why not.
    QString prepareClient(DevsimFixture *devsim, Listening listening) const;
    QString name(int device) const;
    int devices() const { return m_devices; }

    // Reports devsim has sent so far, all recorders together.
    qint64 reportsSent(DevsimFixture &devsim) const;
    // Motion walking over the channels every ms (0 stops it).
    bool setAlarmPeriod(DevsimFixture &devsim, int ms) const;

private:
    QString m_prefix;
    int m_devices;
    int m_channels;
};

// Rows of the client's alarm log, every kind.
qint64 alarmLogRows();

// Plays nothing: the sound's cost is the player's, not the client's.
class SilentPlayer : public AlarmSoundPlayer
{
public:
    bool isAvailable() const override { return true; }
    void play(const QString &) override {}
    void stop() override {}
};

// The process's resident memory in MB.
double residentMb();
