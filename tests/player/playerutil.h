#pragma once

// Helpers shared by the player tests: feeding generated frames and waiting
// for the player's threads.

#include "rodede/media.h"
#include "rodede/rodede.h"
#include "rodede/rodedetest.h"
#include "testmedia/testmedia.h"

#include <QDateTime>
#include <QTest>

#include <mutex>
#include <thread>

namespace playertest {

// A wall-clock time on a round second, as devices stamp their frames.
inline int64_t baseTimeUs(int day = 0)
{
    return (QDateTime(QDate(2024, 3, 10).addDays(day), QTime(10, 0, 0), Qt::UTC)
                .toMSecsSinceEpoch()) *
           1000;
}

// Feeds frames, offering a frame again while the player answers "full".
inline bool feed(RODedePort port, testmedia::StreamReplayer &stream, int count)
{
    for (int i = 0; i < count; ++i) {
        const std::vector<uint8_t> f = stream.next();
        int r;
        int tries = 0;
        while ((r = RODedeInputNetFrame(port, f.data(), int(f.size()))) == RODEDE_E_FULL) {
            if (++tries > 2000)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (r != RODEDE_OK)
            return false;
    }
    return true;
}

inline rodede::InstanceStats stats(RODedePort port)
{
    rodede::InstanceStats s;
    rodede::instanceStats(port, &s);
    return s;
}

// Waits until a live instance has taken every fed frame from its buffer.
inline bool drained(RODedePort port, int timeoutMs = 10000)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        const auto s = stats(port);
        if (s.framesHandled >= s.framesIn)
            return true;
        QTest::qWait(5);
    }
    return false;
}

// Writes a record file straight from the generated loop: `seconds` of video
// from startUs on.
inline bool writeFile(const std::string &path, int64_t startUs, int seconds, int channel = 1,
                      testmedia::Resolution res = testmedia::Resolution::CIF)
{
    auto rec = rodede::Recorder::create(path, 0);
    if (!rec)
        return false;
    auto loop = testmedia::VideoLoop::get(res, channel);
    const int frames = seconds * loop->fps();
    int64_t t = startUs;
    for (int i = 0; i < frames; ++i) {
        const auto &f = loop->frames()[size_t(i) % loop->frames().size()];
        rodede::MediaPacket p;
        p.data = f.data;
        p.key = f.key;
        p.timeUs = t;
        t += loop->frameDurationUs();
        if (!rec->write(p))
            return false;
    }
    return rec->close();
}

// After an instance ended from one of its own callbacks: instances made and
// used now may take its memory, which a thread that went on with the ended
// one would trample.
inline bool reuseFreedMemory(int kind)
{
    std::vector<RODedePort> others;
    for (int i = 0; i < 4; ++i)
        others.push_back(RODedeCreatePlayInstance(kind));
    QTest::qWait(30);
    bool destroyed = true;
    for (RODedePort o : others)
        destroyed = RODedeDestroyPlayInstance(o) == RODEDE_OK && destroyed;
    return destroyed;
}

// What the progress callback of a conversion reported.
struct ConversionProgress
{
    std::mutex mutex;
    std::vector<int> percents;

    static int32_t callback(int32_t percent, void *receiver)
    {
        auto *p = static_cast<ConversionProgress *>(receiver);
        std::lock_guard l(p->mutex);
        p->percents.push_back(percent);
        return 0;
    }
    std::vector<int> all()
    {
        std::lock_guard l(mutex);
        return percents;
    }
    // Ended at 100 or at -1.
    bool finished()
    {
        std::lock_guard l(mutex);
        return !percents.empty() && (percents.back() == 100 || percents.back() == -1);
    }
};

} // namespace playertest
