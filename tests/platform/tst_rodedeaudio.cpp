// The player's audio thread as its users end their sound: a task posted
// from that very thread, a talk ended from its own microphone callback,
// and tasks posted once the thread's loop has ended at exit. None may wait
// on the thread it runs on.

#include "rodede/audio.h"

#include "support/testhome.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

using namespace rodede;

class TestRodedeAudio : public QObject
{
    Q_OBJECT
private slots:
    void tasksRunInOrderOnTheAudioThread();
    void aTaskOnTheAudioThreadPostsWithoutWaiting();
    void talkEndedFromItsOwnCallback();
    // Ends the audio loop: the last test.
    void afterTheLoopEndedTasksRunInTheCaller();
};

void TestRodedeAudio::tasksRunInOrderOnTheAudioThread()
{
    AudioContext context;
    std::atomic<int> order{0};
    std::atomic<bool> ownThread{false};
    int first = -1, second = -1;
    context.post([&] {
        first = order++;
        ownThread = QThread::currentThread() != qApp->thread();
    });
    context.post([&] { second = order++; });
    QTRY_COMPARE(order.load(), 2);
    QCOMPARE(first, 0);
    QCOMPARE(second, 1);
    QVERIFY(ownThread);
}

void TestRodedeAudio::aTaskOnTheAudioThreadPostsWithoutWaiting()
{
    auto context = std::make_shared<AudioContext>();
    std::atomic<bool> inner{false};
    std::atomic<bool> outerDone{false};
    context->post([&, context] {
        context->post([&] { inner = true; });
        // Had the post waited for its task, this line would never run.
        outerDone = true;
    });
    QTRY_VERIFY(outerDone.load());
    QTRY_VERIFY(inner.load());
}

void TestRodedeAudio::talkEndedFromItsOwnCallback()
{
    struct Holder
    {
        std::unique_ptr<TalkCapture> talk;
        std::atomic<int> frames{0};
        std::atomic<bool> ended{false};
    };
    auto holder = std::make_shared<Holder>();
    holder->talk = std::make_unique<TalkCapture>(false, [holder](const std::vector<uint8_t> &) {
        if (++holder->frames == 2) {
            holder->talk.reset();
            holder->ended = true;
        }
    });
    QTRY_VERIFY_WITH_TIMEOUT(holder->ended.load(), 5000);
    // Frames came every 40 ms: a third one after the reset would show
    // within this span, and nothing else marks "none".
    QTest::qWait(120);
    QCOMPARE(holder->frames.load(), 2);
}

void TestRodedeAudio::afterTheLoopEndedTasksRunInTheCaller()
{
    AudioContext context;
    QVERIFY(QMetaObject::invokeMethod(qApp, "aboutToQuit"));
    QVERIFY(AudioContext::loopEnded());
    bool ran = false;
    context.post([&] { ran = true; });
    QVERIFY(ran);
    // A sound output made and dropped at exit neither waits nor plays.
    {
        SoundOutput output;
        output.setVolume(30);
    }
}

OCELLUS_TEST_MAIN_CORE(TestRodedeAudio)

#include "tst_rodedeaudio.moc"
