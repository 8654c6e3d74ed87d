// The player's and the streams' threads are started by the library's
// launcher, never by the caller: the call that starts one returns before its
// thread exists, and the body then runs on a thread of its own. A thread
// joined before it started never runs its body (and gives the body's
// objects back); one detached before it started still runs; the body's own
// thread is told from others; a player stopped from inside its own callback
// still ends; and threads started under a paced scope all start, in their
// order, after the unpaced ones waiting with them.

#include "rodede/callbackguard.h"
#include "rodede/launchedthread.h"

#include "support/hangguard.h"
#include "support/testhome.h"

#include <QTest>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>
#include <memory>
#include <thread>

using rodede::CallbackThread;
using rodede::LaunchedThread;

namespace {

// Launches held for the scope of one case, whatever it does.
struct HeldLaunches
{
    HeldLaunches() { LaunchedThread::holdLaunches(true); }
    ~HeldLaunches() { release(); }
    void release()
    {
        if (std::exchange(held, false))
            LaunchedThread::holdLaunches(false);
    }
    bool held = true;
};

bool ready(std::future<void> &done)
{
    return done.wait_for(std::chrono::milliseconds(DeviceHangMs)) == std::future_status::ready;
}

} // namespace

class TestRodedeLaunch : public QObject
{
    Q_OBJECT

private slots:
    void callerDoesNotStartTheThread()
    {
        HeldLaunches held;
        std::atomic<bool> ran{false};
        std::thread::id ranOn;
        std::promise<void> ranNow;
        std::future<void> done = ranNow.get_future();
        LaunchedThread thread([&] {
            ranOn = std::this_thread::get_id();
            ran = true;
            ranNow.set_value();
        });
        // Handed on: nothing runs while the launcher is held.
        QVERIFY(thread.joinable());
        QVERIFY(!ran);
        QVERIFY(!thread.isCurrent());
        held.release();
        QVERIFY(ready(done));
        thread.join();
        QVERIFY(ran);
        QVERIFY(ranOn != std::this_thread::get_id());
        QVERIFY(!thread.joinable());
    }

    void joinedBeforeItStartedNeverRuns()
    {
        HeldLaunches held;
        std::atomic<bool> ran{false};
        auto owned = std::make_shared<int>(1);
        std::weak_ptr<int> watch = owned;
        LaunchedThread early([&ran, owned] { ran = true; });
        owned.reset();
        early.join();
        // Its objects went with the join; the launcher skips it.
        QVERIFY(watch.expired());
        // The launcher starts in order: once a later one ran, the early one
        // was passed over.
        std::promise<void> later;
        std::future<void> done = later.get_future();
        LaunchedThread after([&later] { later.set_value(); });
        held.release();
        QVERIFY(ready(done));
        after.join();
        QVERIFY(!ran);
    }

    void detachedBeforeItStartedStillRuns()
    {
        HeldLaunches held;
        std::promise<void> ran;
        std::future<void> done = ran.get_future();
        LaunchedThread thread([&ran] { ran.set_value(); });
        thread.detach();
        QVERIFY(!thread.joinable());
        held.release();
        QVERIFY(ready(done));
    }

    void bodyKnowsItsOwnThread()
    {
        LaunchedThread thread;
        std::promise<bool> inside;
        std::promise<void> stored;
        std::shared_future<void> storedNow = stored.get_future().share();
        thread = LaunchedThread([&thread, &inside, storedNow] {
            storedNow.wait();
            inside.set_value(thread.isCurrent());
        });
        stored.set_value();
        QVERIFY(inside.get_future().get());
        QVERIFY(!thread.isCurrent());
        thread.join();
    }

    // A callback that stops its own thread: the stop detaches instead of
    // joining itself, and the owner it hands on lives until the body ended.
    void callbackThreadStoppedFromItself()
    {
        auto owner = std::make_shared<int>(7);
        std::weak_ptr<int> watch = owner;
        auto thread = std::make_shared<CallbackThread>();
        std::promise<void> ended;
        std::future<void> done = ended.get_future();
        thread->start([thread, owner, &ended]() mutable {
            thread->stop(std::move(owner));
            thread.reset();
            ended.set_value();
        });
        owner.reset();
        thread.reset();
        QVERIFY(ready(done));
        QTRY_VERIFY(watch.expired());
    }

    // The order the launcher started them in is the order of their thread
    // ids, which the system hands out rising (how soon each body then ran
    // is the scheduler's).
    void pacedStartsComeInTurnAfterOthers()
    {
        std::mutex mutex;
        std::map<std::string, pid_t> started;
        std::promise<void> allRan;
        std::future<void> done = allRan.get_future();
        const auto note = [&](std::string name) {
            std::lock_guard lock(mutex);
            started[std::move(name)] = gettid();
            if (started.size() == 4)
                allRan.set_value();
        };
        HeldLaunches held;
        std::vector<LaunchedThread> threads;
        {
            const LaunchedThread::Paced paced;
            threads.emplace_back([&] { note("paced 1"); });
            threads.emplace_back([&] { note("paced 2"); });
            threads.emplace_back([&] { note("paced 3"); });
        }
        threads.emplace_back([&] { note("unpaced"); });
        held.release();
        QVERIFY(ready(done));
        for (LaunchedThread &thread : threads)
            thread.join();
        QVERIFY(started["unpaced"] < started["paced 1"]);
        QVERIFY(started["paced 1"] < started["paced 2"]);
        QVERIFY(started["paced 2"] < started["paced 3"]);
    }

    // Stopped before its launch, a callback thread's body never runs and
    // the stop returns.
    void callbackThreadStoppedBeforeItStarted()
    {
        HeldLaunches held;
        std::atomic<bool> ran{false};
        CallbackThread thread;
        thread.start([&ran] { ran = true; });
        thread.stop(nullptr);
        held.release();
        // The launcher's next thread runs after the skipped one.
        std::promise<void> next;
        std::future<void> done = next.get_future();
        LaunchedThread probe([&next] { next.set_value(); });
        QVERIFY(ready(done));
        probe.join();
        QVERIFY(!ran);
    }
};

OCELLUS_TEST_MAIN_CORE(TestRodedeLaunch)
#include "tst_rodede_launch.moc"
