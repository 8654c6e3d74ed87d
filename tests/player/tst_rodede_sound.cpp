// Sound and talk: G.711 decoding, volume and mute, silent success without an
// audio device, and a talk whose microphone side runs without a microphone.

#include "playerutil.h"
#include "rodede/audio.h"
#include "support/testhome.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QTest>

#include <cmath>
#include <mutex>

using namespace playertest;

namespace {

// Holds a separate copy of each frame the talk hands to onCapture. The mutex guards frames because
// the callback may append while the test is counting or reading.
struct Captured
{
    std::mutex mutex;
    std::vector<std::vector<uint8_t>> frames;
    // Takes the lock itself, so a caller that already holds mutex must release it first:
    // std::mutex is not recursive.
    size_t count()
    {
        std::lock_guard l(mutex);
        return frames.size();
    }
};

// user must be the Captured that was registered with the callback. The bytes are copied before
// returning, so the record does not depend on how long the caller keeps its buffer.
int32_t onCapture(const void *data, int32_t length, void *user)
{
    auto *c = static_cast<Captured *>(user);
    const auto *b = static_cast<const uint8_t *>(data);
    std::lock_guard l(c->mutex);
    c->frames.emplace_back(b, b + length);
    return 0;
}

// Reads pcm as 16-bit samples in host byte order. An odd last byte is dropped by the division, and
// input without a whole sample gives 0 instead of dividing by zero. The squares are summed in
// double, as a 32-bit sum could overflow after a few loud samples.
double rms(const QByteArray &pcm)
{
    const auto *s = reinterpret_cast<const int16_t *>(pcm.constData());
    const int n = int(pcm.size() / 2);
    double sum = 0;
    for (int i = 0; i < n; ++i)
        sum += double(s[i]) * s[i];
    return n ? std::sqrt(sum / n) : 0;
}

} // namespace

// Qt Test runs initTestCase first and cleanupTestCase last, so all tests share one initialised
// library while each creates the ports it needs.
class TstRodedeSound : public QObject
{
    Q_OBJECT

private slots:
    // When this check fails, Qt Test runs none of the test functions, so they can rely on an
    // initialised library.
    void initTestCase() { QCOMPARE(RODedeInitPlayLib(0, 0, 0), RODEDE_OK); }
    void cleanupTestCase() { RODedeDeinitPlayLib(); }

    void g711KeepsTheTone_data()
    {
        QTest::addColumn<bool>("alaw");
        QTest::newRow("mu-law") << false;
        QTest::newRow("A-law") << true;
    }

    void g711KeepsTheTone()
    {
        QFETCH(bool, alaw);
        const std::vector<uint8_t> tone = testmedia::g711Tone(1000, 100, alaw, 0.5);
        // G.711 takes one byte per sample at 8000 samples a second, so 100 ms are 800 bytes.
        QCOMPARE(tone.size(), size_t(800));
        const QByteArray pcm = rodede::g711Decode(tone.data(), tone.size(), alaw);
        // Each byte decodes to one 16-bit sample: 800 samples, 1600 bytes. The level expected
        // below is about 11585, and the margin of 400 is some 3.5 percent of it.
        QCOMPARE(pcm.size(), 1600);
        // A sine of half the full scale has an RMS of 0.5 / sqrt(2) of it.
        QVERIFY(std::abs(rms(pcm) - 0.5 * 32767 / std::sqrt(2.0)) < 400);
    }

    void soundCallsSucceedWithoutADevice()
    {
        const RODedePort port = RODedeCreatePlayInstance(RODEDE_KIND_LIVE);
        QCOMPARE(RODedeOpenSound(port), RODEDE_OK);
        QCOMPARE(RODedeSetPlayVolume_s(port, 70), RODEDE_OK);
        QCOMPARE(RODedeGetPlayVolume_s(port), 70);
        // A refused volume must leave the earlier one in place, hence 70 is read back once more.
        QVERIFY(RODedeSetPlayVolume_s(port, 101) != RODEDE_OK);
        QCOMPARE(RODedeGetPlayVolume_s(port), 70);
        QCOMPARE(RODedeSetMute_s(port, 1), RODEDE_OK);
        QCOMPARE(RODedeGetMute_s(port), 1);
        // Audio frames between video frames are taken without complaint.
        const std::vector<uint8_t> tone = testmedia::g711Tone(440, 40);
        // Five frames of 40 ms each, stamped 0, 40000, up to 160000 microseconds after the base
        // time, so they follow one another without a gap.
        for (int i = 0; i < 5; ++i) {
            const auto f =
                testmedia::makeNetFrame(RODEDE_FRAME_AUDIO_PCMU, 0, uint32_t(i),
                                        baseTimeUs() + i * 40000, tone.data(), tone.size());
            QCOMPARE(RODedeInputNetFrame(port, f.data(), int(f.size())), RODEDE_OK);
        }
        QVERIFY(drained(port));
        QCOMPARE(RODedeCloseSound(port), RODEDE_OK);
        RODedeDestroyPlayInstance(port);
        QVERIFY(RODedeOpenSound(987654) != RODEDE_OK);

        // The microphone settings take no port and so belong to no instance. The mute is undone at
        // the end so that the talk tests, which run later in the same process, do not start with
        // it set.
        QCOMPARE(RODedeSetMicPlayVolume(30), RODEDE_OK);
        QCOMPARE(RODedeGetMicPlayVolume(), 30);
        QVERIFY(RODedeSetMicPlayVolume(-1) != RODEDE_OK);
        QCOMPARE(RODedeSetMicMute(1), RODEDE_OK);
        QCOMPARE(RODedeGetMicMute(), 1);
        RODedeSetMicMute(0);
    }

    void talkSendsMicrophoneFramesAndPlaysTheDevice()
    {
        const RODedePort port = RODedeCreatePlayInstance(RODEDE_KIND_TALK);
        Captured captured;
        // Declared after captured, so it runs before captured is destroyed. If a check fails and
        // returns early, the instance is gone before the object its callback writes to.
        const auto destroy = qScopeGuard([port] { RODedeDestroyPlayInstance(port); });
        QCOMPARE(RODedeRegisterSetDualCallback(port, onCapture, &captured), RODEDE_OK);
        const RODedeAudioFormat format{8000, 16, RODEDE_AUDIO_PCMU, 0, 0};
        QCOMPARE(RODedeStartDualTalk(port, &format), RODEDE_OK);
        // A talk that is already running refuses a second start.
        QVERIFY(RODedeStartDualTalk(port, &format) != RODEDE_OK);
        // Polls until three frames have arrived or Qt's timeout ends the wait; count() locks anew
        // on each try.
        QTRY_VERIFY(captured.count() >= 3);
        {
            // Held for the whole loop, since an append could move the vector's elements under the
            // reference f. The inner block releases it before count() locks again.
            std::lock_guard l(captured.mutex);
            for (const auto &f : captured.frames) {
                RODedeFrameHeader h;
                QVERIFY(f.size() >= sizeof h);
                // The header is copied out because the byte buffer promises no alignment for it.
                // The size check before it keeps the copy within the frame.
                std::memcpy(&h, f.data(), sizeof h);
                QCOMPARE(h.magic, RODEDE_FRAME_MAGIC);
                QCOMPARE(int(h.type), RODEDE_FRAME_AUDIO_PCMU);
                QCOMPARE(size_t(h.payloadSize), f.size() - sizeof h);
                QVERIFY(h.payloadSize > 0);
            }
        }
        // What the device says is fed back into the talk instance.
        const std::vector<uint8_t> tone = testmedia::g711Tone(440, 40);
        const auto f = testmedia::makeNetFrame(RODEDE_FRAME_AUDIO_PCMU, 0, 0, baseTimeUs(),
                                               tone.data(), tone.size());
        QCOMPARE(RODedeInputNetFrame(port, f.data(), int(f.size())), RODEDE_OK);
        QCOMPARE(RODedeStopDualTalk(port), RODEDE_OK);
        // Taken after the stop has returned, so a frame delivered later makes the second count
        // differ. The 120 ms wait spans three frame periods.
        const size_t after = captured.count();
        // The microphone gave a frame every 40 ms: one after the stop would
        // show within this span, and nothing else marks "none".
        QTest::qWait(120);
        QCOMPARE(captured.count(), after);
        QCOMPARE(RODedeDestroyPlayInstance(port), RODEDE_OK);
        // Talk needs a talk instance.
        const RODedePort live = RODedeCreatePlayInstance(RODEDE_KIND_LIVE);
        QVERIFY(RODedeStartDualTalk(live, &format) != RODEDE_OK);
        RODedeDestroyPlayInstance(live);
    }

    // The microphone callback may end the talk, or the whole instance, as
    // the network side does when its connection drops.
    void talkEndedFromItsMicrophoneCallback_data()
    {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("stop talk") << false;
        QTest::newRow("destroy instance") << true;
    }

    void talkEndedFromItsMicrophoneCallback()
    {
        QFETCH(bool, destroy);
        // A lambda converts to a plain callback pointer only without captures, so it shares its
        // state through statics. They keep their values between the data rows and are therefore
        // set again before the callback is registered; they are atomic because the callback may
        // run on another thread.
        static std::atomic<int> port{0};
        static std::atomic<int> ended{0};
        static std::atomic<bool> destroyIt{false};
        ended = 0;
        destroyIt = destroy;
        port = RODedeCreatePlayInstance(RODEDE_KIND_TALK);
        RODedeRegisterSetDualCallback(
            port,
            [](const void *, int32_t, void *) -> int32_t {
                const int r =
                    destroyIt ? RODedeDestroyPlayInstance(port) : RODedeStopDualTalk(port);
                // Counts just the calls the library accepts, so ended reaching 1 shows that ending
                // from inside the callback succeeded.
                if (r == RODEDE_OK)
                    ++ended;
                return 0;
            },
            nullptr);
        const RODedeAudioFormat format{8000, 16, RODEDE_AUDIO_PCMU, 0, 0};
        QCOMPARE(RODedeStartDualTalk(port, &format), RODEDE_OK);
        QTRY_COMPARE(ended.load(), 1);
        // A second end would come with the next microphone frame, 40 ms on.
        QTest::qWait(100);
        QCOMPARE(ended.load(), 1);
        // After a mere stop the instance must still exist and be destroyable; in the other row the
        // callback has already destroyed it.
        if (!destroy)
            QCOMPARE(RODedeDestroyPlayInstance(port), RODEDE_OK);
    }
};

OCELLUS_TEST_MAIN_CORE(TstRodedeSound)
#include "tst_rodede_sound.moc"
