#pragma once

// The media of an emulated device, made from the test picture loops of
// platform/testmedia and a record index generated from a seed.

#include "mediasource.h"

#include <QDate>

#include <functional>
#include <memory>

struct TestMediaConfig
{
    int channels = 1;
    // Same seed, same recordings. The index holds the days up to lastRecordDay.
    quint64 seed = 1;
    QDate lastRecordDay;
    int recordDays = 30;
    std::shared_ptr<const DeviceClock> clock;
    // Microseconds of a monotonic clock that paces the streams (tests step
    // it); empty: the steady clock.
    std::function<qint64()> monotonicUs;
};

std::unique_ptr<MediaSource> makeTestMediaSource(const TestMediaConfig &config);

struct DeviceConfig;
// The media of a fleet device: its seed (from its name when the fleet gives
// none) and its recordings up to recordEnd (else the day before now).
TestMediaConfig mediaConfigOf(const DeviceConfig &device, int channels,
                              std::shared_ptr<DeviceClock> clock);
