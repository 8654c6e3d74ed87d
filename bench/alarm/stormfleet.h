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
