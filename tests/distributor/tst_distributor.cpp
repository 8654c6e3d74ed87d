// The distributor between device reports and what shows devices: walks of
// the group tree (two groups and a virtual device), the alarm cache and its
// sounds, the pages reached through DeviceViews, and the switching countdown.
#include "core/settings.h"
#include "data/channelalarmstrategytable.h"
#include "data/dataservices.h"
#include "data/ludevicesmodel.h"
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "data/luuser.h"
#include "data/modelevents.h"
#include "device/deviceblocks.h"
#include "device/deviceevents.h"
#include "device/deviceviews.h"
#include "device/ludevice.h"
#include "distributor/devmsgdistributor.h"
#include "mediaui/alarmsoundplayer.h"
#include "support/groupsfixture.h"
#include "support/logtestdb.h"
#include "support/scriptedprompt.h"
#include "support/testhome.h"

#include <QApplication>
#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

using namespace GroupsFixture;

namespace {

// A page of one kind that notes what the device side asked of it.
class FakeView : public DeviceView
{
public:
    explicit FakeView(Kind kind) : m_kind(kind) { DeviceViews::add(this); }
    ~FakeView() override { DeviceViews::remove(this); }
    Kind viewKind() const override { return m_kind; }

    void closeChannel(LUModel_Base *channel) override
    {
        closed << static_cast<LUGroupChannel *>(channel)->ID;
    }
    void stopMainStream(const LUDevice *device) override { mainStopped << device->ID; }
    void stopRemotePlayback() override { ++playbackStopped; }
    bool setVideoLoss(qint64 deviceId, int channelNo, bool loss) override
    {
        videoLoss << QString("%1/%2/%3").arg(deviceId).arg(channelNo).arg(loss);
        return showsIdlePicture;
    }
    void setStatusMarks(const LUDevice *, const QList<StatusMarks> &marks) override
    {
        lastMarks = marks;
    }
    void refreshSoundButton() override { ++soundRefreshed; }

    QList<qint64> closed;
    QList<qint64> mainStopped;
    QStringList videoLoss;
    QList<StatusMarks> lastMarks;
    int playbackStopped = 0;
    int soundRefreshed = 0;
    bool showsIdlePicture = false;

private:
    Kind m_kind;
};

struct PlayLog
{
    QStringList played;
    int stopped = 0;
    int made = 0;
};

class FakePlayer : public AlarmSoundPlayer
{
public:
    explicit FakePlayer(PlayLog *log) : m_log(log) { ++m_log->made; }
    bool isAvailable() const override { return true; }
    void play(const QString &file) override { m_log->played << file; }
    void stop() override { ++m_log->stopped; }

private:
    PlayLog *m_log;
};

// Toasts with their own duration are windows of their own.
int popups()
{
    int count = 0;
    for (const QWidget *widget : QApplication::topLevelWidgets())
        count += QByteArray(widget->metaObject()->className()) == "Widget_Popup";
    return count;
}

QByteArray simpleAlarm(int channel, int status)
{
    QByteArray record(32, '\0');
    DeviceBlocks::putU32(record, 0, quint32(channel));
    DeviceBlocks::putU32(record, 4, quint32(status));
    return record;
}

} // namespace

class TestDistributor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void alarmsReachEveryGroupDeviceInTheirOrder();
    void extendedReportsCacheEachConcernedChannel_data();
    void extendedReportsCacheEachConcernedChannel();
    void repeatsThatWaitAreMerged_data();
    void repeatsThatWaitAreMerged();
    void beyondTheBoundDroppedAndToldOnce();
    void dropsBeforeReadJoinTheCount();
    void dropsOfOneStormToldOnce();
    void reportKeepsItsArrivalTime();
    void aRepeatThatWaitsShowsTheLatestTime();
    void alarmSoundsByKind();
    void soundMasksFollowTheStoredStrategies();
    void deviceClosesOnlyItsDirectNodes();
    void virtualChannelClosesItsNodes();
    void inUseQuestions();
    void playNoticesReachTheirPages();
    void videoLossReachesThePaneAndToasts();
    void soundsCloseOnEveryLivePage();
    void pagesWithoutImplementerAreSkipped();
    void switchingCountdown();
    void switchingRunsOnTheClock();

private:
    DevMsgDistributor *hub() const { return Service::getDevMsgDistributor(); }
    LUDevice *device(qint64 id) const { return Service::getDevicesModel()->deviceById(id); }
    QList<LUGroupDevice *> allNodes() const;

    qint64 m_dvr = -1, m_cam = -1, m_virtual = -1, m_virtualChannel = -1;
    qint64 m_dvrInA = -1, m_dvrInB = -1, m_virtualInC = -1;
    QList<qint64> m_channelsA, m_channelsB, m_channelsC;
};

void TestDistributor::initTestCase()
{
    setUp();
}

void TestDistributor::init()
{
    reset();
    login(LUUser::SuperUser);
    m_dvr = addDevice(QStringLiteral("dvr"), QStringLiteral("127.0.0.1"), 1, 4);
    m_cam = addDevice(QStringLiteral("cam"), QStringLiteral("127.0.0.1"), 2, 1);
    m_virtual = addDevice(QStringLiteral("virtual"), QString(), 0, 2, true);
    m_virtualChannel = addVirtualChannel(m_virtual, m_dvr, 2, 0);
    addVirtualChannel(m_virtual, m_cam, 0, 1);
    const qint64 a = addGroup(QStringLiteral("A"), 0);
    const qint64 b = addGroup(QStringLiteral("B"), 1);
    const qint64 c = addGroup(QStringLiteral("C"), 2);
    m_dvrInA = addGroupDevice(a, m_dvr, QStringLiteral("dvr"), 0);
    m_dvrInB = addGroupDevice(b, m_dvr, QStringLiteral("dvr"), 0);
    const qint64 camInB = addGroupDevice(b, m_cam, QStringLiteral("cam"), 1);
    m_virtualInC = addGroupDevice(c, m_virtual, QStringLiteral("virtual"), 0);
    m_channelsA.clear();
    m_channelsB.clear();
    for (int n = 0; n < 4; ++n) {
        m_channelsA << addChannel(m_dvrInA, QStringLiteral("a%1").arg(n), n, n);
        m_channelsB << addChannel(m_dvrInB, QStringLiteral("b%1").arg(n), n, n);
    }
    addChannel(camInB, QStringLiteral("c0"), 0, 0);
    m_channelsC = {addChannel(m_virtualInC, QStringLiteral("v0"), 2, 0, m_virtualChannel)};
    startModels();
    for (LUGroupDevice *node : allNodes())
        node->alarmEnabled = true;
}

void TestDistributor::cleanup()
{
    AlarmSoundPlayer::setFactory({});
    LUClock::setInstance(nullptr);
    Settings::instance()->clearEditionFlags();
    reset();
}

QList<LUGroupDevice *> TestDistributor::allNodes() const
{
    QList<LUGroupDevice *> nodes;
    for (LUGroup *group : Service::getGroupsModel()->groups())
        nodes += group->groupDevices();
    return nodes;
}

void TestDistributor::alarmsReachEveryGroupDeviceInTheirOrder()
{
    QStringList seen;
    QObject context;
    connect(ModelEvents::instance(), &ModelEvents::alarmRaised, &context,
            [&](LUGroupDevice *node, int channel, int kind) {
                seen << QString("%1:%2/%3").arg(node->Name).arg(channel).arg(kind);
            });
    LUDevice *dvr = device(m_dvr);
    hub()->alarmReport(dvr, 191, simpleAlarm(1, 1));
    hub()->alarmReport(dvr, 192, simpleAlarm(2, 1));
    hub()->alarmReport(dvr, 300, simpleAlarm(3, 1)); // not an alarm type
    QVERIFY(seen.isEmpty());
    // The cache is applied by its own timer; the virtual device holds
    // channel 2 of the recorder and hears of its alarms too.
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 6, 2000);
    QCOMPARE(seen, QStringList({"dvr:1/0", "dvr:1/0", "virtual:1/0", "dvr:2/1", "dvr:2/1",
                                "virtual:2/1"}));
    QCOMPARE(hub()->cachedAlarmCount(), 0);
}

void TestDistributor::extendedReportsCacheEachConcernedChannel_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<QList<int>>("words"); // offset, value pairs
    QTest::addColumn<int>("payloadSize");
    QTest::addColumn<QStringList>("cached"); // channel/status, in the order handed on

    QTest::newRow("bits 0 and 2 concerned, channel 0 on")
        << 8 << QList<int>{0, 0b101, 4, 0b001} << 104 << QStringList{"0/1", "2/0"};
    QTest::newRow("channel 35 of a 40-channel recorder")
        << 40 << QList<int>{28, 1 << 3, 60, 1 << 3} << 104 << QStringList{"35/1"};
    QTest::newRow("a channel beyond the device is not cached")
        << 4 << QList<int>{0, 1 << 6, 4, 1 << 6} << 104 << QStringList{};
    QTest::newRow("a short report reads as zero-filled")
        << 8 << QList<int>{0, 0b10, 4, 0b10} << 6 << QStringList{"1/0"};
    QTest::newRow("nothing concerned caches nothing")
        << 8 << QList<int>{4, 0xFF} << 104 << QStringList{};
}

void TestDistributor::extendedReportsCacheEachConcernedChannel()
{
    QFETCH(int, channels);
    QFETCH(QList<int>, words);
    QFETCH(int, payloadSize);
    QFETCH(QStringList, cached);
    LUDevice *dvr = device(m_dvr);
    dvr->devInfo = QByteArray(1232, '\0');
    dvr->devInfo[166] = char(channels);
    dvr->devInfo[247] = 0x04;
    QByteArray report(104, '\0');
    for (int i = 0; i + 1 < words.size(); i += 2)
        DeviceBlocks::putU32(report, words[i], quint32(words[i + 1]));

    QStringList seen;
    QObject context;
    connect(ModelEvents::instance(), &ModelEvents::alarmRaised, &context,
            [&](LUGroupDevice *node, int channel, int) {
                if (node->ID == m_dvrInA)
                    seen << QString::number(channel);
            });
    hub()->alarmReport(dvr, 191, report.left(payloadSize));
    QStringList statuses;
    for (const QString &entry : cached)
        statuses << entry.section('/', 0, 0);
    QCOMPARE(hub()->cachedAlarmCount(), cached.size());
    hub()->processAlarmCache();
    // Handed on in slices of the event loop: a slow machine may need more
    // than one.
    QTRY_COMPARE(seen, statuses);
}

void TestDistributor::repeatsThatWaitAreMerged_data()
{
    // Reports "type:channel/status" in the order they come; "|" hands on
    // what waits and waits until it is handed on.
    QTest::addColumn<QStringList>("reports");
    // kind:channel/status at node A, as the cache hands them on: in the order
    // they came, a channel's last state last
    QTest::addColumn<QStringList>("handedOn");
    QTest::addColumn<int>("merged");
    QTest::newRow("a start repeated while it waits")
        << QStringList{"191:1/1", "191:1/1", "191:1/1"} << QStringList{"0:1/1"} << 2;
    QTest::newRow("an alarm that ends while it waits ends")
        << QStringList{"191:1/1", "191:1/0"} << QStringList{"0:1/1", "0:1/0"} << 0;
    QTest::newRow("start and end wait once each")
        << QStringList{"191:1/1", "191:1/0", "191:1/1", "191:1/0"}
        << QStringList{"0:1/1", "0:1/0"} << 2;
    QTest::newRow("a start again after its end is the state left")
        << QStringList{"191:1/1", "191:1/0", "191:1/1"} << QStringList{"0:1/0", "0:1/1"} << 1;
    QTest::newRow("another channel or kind is no repeat")
        << QStringList{"191:1/1", "191:2/1", "192:1/1"}
        << QStringList{"0:1/1", "0:2/1", "1:1/1"} << 0;
    QTest::newRow("a repeat after the first was handed on")
        << QStringList{"191:1/1", "|", "191:1/1", "191:1/1"} << QStringList{"0:1/1", "0:1/1"}
        << 1;
}

void TestDistributor::repeatsThatWaitAreMerged()
{
    QFETCH(QStringList, reports);
    QFETCH(QStringList, handedOn);
    QFETCH(int, merged);
    QStringList seen;
    QObject context;
    connect(ModelEvents::instance(), &ModelEvents::alarmRaised, &context,
            [&](LUGroupDevice *node, int channel, int kind, int status) {
                if (node->ID == m_dvrInA)
                    seen << QString("%1:%2/%3").arg(kind).arg(channel).arg(status);
            });
    LUDevice *dvr = device(m_dvr);
    const quint64 mergedBefore = hub()->mergedAlarmReports();
    const quint64 droppedBefore = hub()->droppedAlarmReports();
    int handedSoFar = 0;
    for (const QString &report : reports) {
        if (report == QLatin1String("|")) {
            handedSoFar = int(seen.size()) + 1;
            hub()->processAlarmCache();
            QTRY_COMPARE(seen.size(), handedSoFar);
            continue;
        }
        const int type = report.section(':', 0, 0).toInt();
        const QString channelStatus = report.section(':', 1);
        hub()->alarmReport(dvr, type,
                           simpleAlarm(channelStatus.section('/', 0, 0).toInt(),
                                       channelStatus.section('/', 1).toInt()));
    }
    hub()->processAlarmCache();
    QTRY_COMPARE(hub()->cachedAlarmCount(), 0);
    QCOMPARE(seen, handedOn);
    QCOMPARE(hub()->mergedAlarmReports() - mergedBefore, quint64(merged));
    QCOMPARE(hub()->droppedAlarmReports(), droppedBefore);
}

// More reports than may wait: the rest are dropped, counted, and told once
// when the storm is over. Every report is accounted for.
void TestDistributor::beyondTheBoundDroppedAndToldOnce()
{
    constexpr int Sent = DevMsgDistributor::MaxPendingAlarms + 500;
    int handed = 0;
    QObject context;
    connect(ModelEvents::instance(), &ModelEvents::alarmRaised, &context,
            [&](LUGroupDevice *node) { handed += node->ID == m_dvrInA; });
    QSignalSpy told(hub(), &DevMsgDistributor::alarmReportsDropped);
    const quint64 mergedBefore = hub()->mergedAlarmReports();
    const quint64 droppedBefore = hub()->droppedAlarmReports();
    LUDevice *dvr = device(m_dvr);
    for (int n = 0; n < Sent; ++n)
        hub()->alarmReport(dvr, 191, simpleAlarm(n, 1));
    QCOMPARE(hub()->cachedAlarmCount(), DevMsgDistributor::MaxPendingAlarms);
    QCOMPARE(hub()->droppedAlarmReports() - droppedBefore, quint64(500));
    QCOMPARE(told.size(), 0); // not while the storm waits
    hub()->processAlarmCache();
    QTRY_COMPARE_WITH_TIMEOUT(hub()->cachedAlarmCount(), 0, 60000);
    QTRY_COMPARE(told.size(), 1);
    QCOMPARE(told.first().first().toULongLong(), quint64(500));
    QCOMPARE(quint64(handed) + (hub()->mergedAlarmReports() - mergedBefore) +
                 (hub()->droppedAlarmReports() - droppedBefore),
             quint64(Sent));
    // Room again: the next report waits and is handed on, nothing more told.
    hub()->alarmReport(dvr, 191, simpleAlarm(1, 0));
    hub()->processAlarmCache();
    QTRY_COMPARE(handed, DevMsgDistributor::MaxPendingAlarms + 1);
    QCOMPARE(told.size(), 1);
}

// Reports the device layer dropped before they were read are counted with
// the drops here and told with them, once for the storm.
void TestDistributor::dropsBeforeReadJoinTheCount()
{
    QSignalSpy told(hub(), &DevMsgDistributor::alarmReportsDropped);
    const quint64 droppedBefore = hub()->droppedAlarmReports();
    LUDevice *dvr = device(m_dvr);
    hub()->alarmReport(dvr, 191, simpleAlarm(2, 1));
    hub()->alarmReport(dvr, 191, simpleAlarm(3, 1));
    emit DeviceEvents::instance()->alarmReportsDropped(7);
    emit DeviceEvents::instance()->alarmReportsDropped(5);
    QCOMPARE(hub()->droppedAlarmReports() - droppedBefore, quint64(12));
    QCOMPARE(told.size(), 0); // two reports still wait
    hub()->processAlarmCache();
    QTRY_COMPARE(hub()->cachedAlarmCount(), 0);
    QTRY_COMPARE(told.size(), 1);
    QCOMPARE(told.first().first().toULongLong(), quint64(12));
    // A later storm is told on its own.
    emit DeviceEvents::instance()->alarmReportsDropped(3);
    QTRY_COMPARE(told.size(), 2);
    QCOMPARE(told.last().first().toULongLong(), quint64(3));
    QCOMPARE(hub()->droppedAlarmReports() - droppedBefore, quint64(15));
}

namespace {
// Timers of wall-time spans run for what the test sets.
class SetClock : public LUClock
{
public:
    int timerInterval(qint64) const override { return intervalMs; }
    int intervalMs = 3600 * 1000;
};
} // namespace

// A storm empties the queue many times over; its drops are told once, with
// the count of the whole storm, when it has been quiet a while.
void TestDistributor::dropsOfOneStormToldOnce()
{
    SetClock clock; // not quiet long enough until the test says so
    LUClock::setInstance(&clock);
    QSignalSpy told(hub(), &DevMsgDistributor::alarmReportsDropped);
    const quint64 droppedBefore = hub()->droppedAlarmReports();
    LUDevice *dvr = device(m_dvr);
    for (int n = 0; n < DevMsgDistributor::MaxPendingAlarms + 10; ++n)
        hub()->alarmReport(dvr, 191, simpleAlarm(n, 1));
    hub()->processAlarmCache();
    QTRY_COMPARE_WITH_TIMEOUT(hub()->cachedAlarmCount(), 0, 60000);
    QCOMPARE(told.size(), 0); // the queue is empty, the storm goes on
    hub()->alarmReport(dvr, 191, simpleAlarm(1, 0));
    emit DeviceEvents::instance()->alarmReportsDropped(5);
    hub()->processAlarmCache();
    QTRY_COMPARE(hub()->cachedAlarmCount(), 0);
    QCOMPARE(told.size(), 0);
    // The storm's last drop, then quiet.
    clock.intervalMs = 1;
    emit DeviceEvents::instance()->alarmReportsDropped(1);
    QTRY_COMPARE(told.size(), 1);
    QCOMPARE(told.first().first().toULongLong(), quint64(16));
    QCOMPARE(hub()->droppedAlarmReports() - droppedBefore, quint64(16));
    // The next storm has a notice of its own, with its own count.
    emit DeviceEvents::instance()->alarmReportsDropped(2);
    QTRY_COMPARE(told.size(), 2);
    QCOMPARE(told.last().first().toULongLong(), quint64(2));
}

// The row and the log entry of a report show when it arrived, however long
// it waited to be handed on.
void TestDistributor::reportKeepsItsArrivalTime()
{
    QList<qint64> arrivals;
    QObject context;
    connect(ModelEvents::instance(), &ModelEvents::alarmRaised, &context,
            [&](LUGroupDevice *node) {
                if (node->ID == m_dvrInA)
                    arrivals << hub()->handedOnArrivalMs();
            });
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    hub()->alarmReport(device(m_dvr), 191, simpleAlarm(1, 1));
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    // Handed on at a later tick of the cache.
    QTRY_COMPARE(arrivals.size(), 1);
    QVERIFY2(arrivals.first() >= before && arrivals.first() <= after,
             qPrintable(QStringLiteral("%1 not in [%2, %3]")
                            .arg(arrivals.first())
                            .arg(before)
                            .arg(after)));
    QCOMPARE(hub()->handedOnArrivalMs(), qint64(0)); // only while handed on
}

// A repeat merged into a report still in the cache: the one row shows the
// latest report's arrival and comes after the reports that came before it.
// A repeat of one already taken for handing on leaves it as it is.
void TestDistributor::aRepeatThatWaitsShowsTheLatestTime()
{
    QStringList seen;
    QList<qint64> arrivals;
    QObject context;
    connect(ModelEvents::instance(), &ModelEvents::alarmRaised, &context,
            [&](LUGroupDevice *node, int channel, int, int status) {
                if (node->ID != m_dvrInA)
                    return;
                seen << QString("%1/%2").arg(channel).arg(status);
                arrivals << hub()->handedOnArrivalMs();
            });
    LUDevice *dvr = device(m_dvr);
    // Each report in a later millisecond than the one before.
    qint64 last = 0;
    const auto report = [&](int channel, int status) {
        QTRY_VERIFY(QDateTime::currentMSecsSinceEpoch() > last);
        hub()->alarmReport(dvr, 191, simpleAlarm(channel, status));
        last = QDateTime::currentMSecsSinceEpoch();
    };
    report(1, 1);
    report(2, 1);
    const qint64 secondAt = last;
    report(1, 1);
    const qint64 repeatAt = last;
    hub()->processAlarmCache();
    QTRY_COMPARE(seen.size(), 2);
    QCOMPARE(seen, QStringList({"2/1", "1/1"}));
    QVERIFY(arrivals.at(0) <= secondAt);
    QVERIFY2(arrivals.at(1) > secondAt && arrivals.at(1) <= repeatAt,
             qPrintable(QStringLiteral("%1 not in (%2, %3]")
                            .arg(arrivals.at(1))
                            .arg(secondAt)
                            .arg(repeatAt)));
    QCOMPARE(hub()->cachedAlarmCount(), 0);
}

void TestDistributor::alarmSoundsByKind()
{
    PlayLog log;
    AlarmSoundPlayer::setFactory([&log] { return std::make_unique<FakePlayer>(&log); });
    Settings *settings = Settings::instance();
    settings->motionSound.setValue(QStringLiteral("/sounds/motion.wav"));
    settings->alarmInputSound.setValue(QStringLiteral("/sounds/input.wav"));
    settings->videoExceptionSound.setValue(QString());
    LUDevice *dvr = device(m_dvr);
    dvr->setAlarmBits(1, 1); // motion sounds on channel 1

    hub()->alarmReport(dvr, 191, simpleAlarm(1, 1));
    QVERIFY2(log.played.isEmpty(), "sounds stay off until the main window enables them");

    hub()->setAlarmSoundEnabled(true);
    hub()->alarmReport(dvr, 191, simpleAlarm(1, 1));
    hub()->alarmReport(dvr, 191, simpleAlarm(1, 0)); // the end sounds too
    hub()->alarmReport(dvr, 192, simpleAlarm(1, 1)); // input has no bit set
    hub()->alarmReport(dvr, 191, simpleAlarm(70, 1)); // no bits beyond 64
    QCOMPARE(log.played, QStringList({"/sounds/motion.wav", "/sounds/motion.wav"}));
    QCOMPARE(log.stopped, 1); // one sound per kind: the second restarted it
    QCOMPARE(log.made, 1); // on the player of the first

    settings->setEditionFlag(11, true);
    hub()->alarmReport(dvr, 192, simpleAlarm(3, 1));
    hub()->alarmReport(dvr, 189, simpleAlarm(3, 1)); // no file for video loss
    QCOMPARE(log.played.size(), 3);
    QCOMPARE(log.played.last(), QStringLiteral("/sounds/input.wav"));
    QCOMPARE(log.made, 2); // a player of its own for the other kind

    for (LUGroupDevice *node : allNodes())
        node->alarmEnabled = false;
    hub()->alarmReport(dvr, 191, simpleAlarm(1, 1));
    QCOMPARE(log.played.size(), 3);

    hub()->setAlarmSoundEnabled(false);
    QCOMPARE(log.stopped, 3); // both sounds playing stopped
}

void TestDistributor::soundMasksFollowTheStoredStrategies()
{
    // Per strategy the sounding kinds: motion and video loss, input only.
    const auto strategy = [](const QString &name, const QList<int> &sounding) {
        const qint64 id =
            insert(QStringLiteral("INSERT INTO TAlarmConfigStrategy(Name) VALUES(?)"), {name});
        for (int type = 0; type < 3; ++type)
            exec(QStringLiteral("INSERT INTO TAlarmConfig(StrategyID, TriggerCapture, "
                                "TriggerRecord, TriggerRecordTime, TriggerPopup, "
                                "TriggerPopupTime, TriggerSound, SoundFilePath, "
                                "CapturePicCount, AlarmType) VALUES(?, 0, 0, 1, 0, 1, ?, '', 0, ?)"),
                 {id, int(sounding.contains(type)), type});
        return id;
    };
    const qint64 motionAndLoss = strategy(QStringLiteral("m"), {0, 2});
    const qint64 input = strategy(QStringLiteral("i"), {1});
    const auto assign = [](qint64 channel, qint64 id) {
        exec(QStringLiteral("INSERT INTO TChannelAlarmStrategy(ChannelID, StrategyID) "
                            "VALUES(?, ?)"),
             {channel, id});
    };
    // The DVR's channel 1 stands in two groups under two strategies; its
    // channel 2 is also the virtual device's channel.
    assign(m_channelsA[1], motionAndLoss);
    assign(m_channelsB[1], input);
    assign(m_channelsC[0], input);
    LUDevice *dvr = device(m_dvr);
    LUDevice *cam = device(m_cam);
    dvr->setAlarmBits(2, 1); // left from a strategy the channel has left
    dvr->setAlarmBits(3, 7); // a channel in no strategy at all
    cam->setAlarmBits(0, 5); // another device's entry is not this refresh's

    hub()->deviceStatusChanged(dvr, true);
    QCOMPARE(dvr->alarmBits(0), 0);
    QCOMPARE(dvr->alarmBits(1), 1 | 2 | 4);
    QCOMPARE(dvr->alarmBits(2), 4);
    QCOMPARE(dvr->alarmBits(3), 0);
    QCOMPARE(cam->alarmBits(0), 5);
    const auto strategyOf = [](qint64 channelId) {
        for (LUGroup *group : Service::getGroupsModel()->groups())
            for (LUGroupDevice *node : group->groupDevices())
                for (LUGroupChannel *channel : node->channels())
                    if (channel->ID == channelId)
                        return channel->alarmStrategyID;
        return qint64(-2);
    };
    QCOMPARE(strategyOf(m_channelsA[1]), motionAndLoss);
    QCOMPARE(strategyOf(m_channelsB[1]), input);
    QCOMPARE(strategyOf(m_channelsC[0]), input);
    QCOMPARE(strategyOf(m_channelsA[0]), qint64(-1));

    // The tables are read once for the devices of one turn. A change made
    // through them shows at once; one made past them, from the next turn.
    ChannelAlarmStrategyTable table;
    table.removeChannel(m_channelsB[1]);
    table.insert(m_channelsB[1], motionAndLoss);
    hub()->deviceStatusChanged(dvr, true);
    QCOMPARE(dvr->alarmBits(1), 1 | 2);
    exec(QStringLiteral("DELETE FROM TChannelAlarmStrategy WHERE ChannelID = ?"), {m_channelsB[1]});
    assign(m_channelsB[1], input);
    QTRY_COMPARE((hub()->deviceStatusChanged(dvr, true), dvr->alarmBits(1)), 1 | 2 | 4);
}

void TestDistributor::deviceClosesOnlyItsDirectNodes()
{
    FakeView live(DeviceView::Kind::LiveView);
    FakeView playback(DeviceView::Kind::RemotePlayback);
    hub()->closeDeviceViews(device(m_dvr));
    QCOMPARE(live.closed, m_channelsA + m_channelsB);
    QCOMPARE(playback.closed, live.closed);

    live.closed.clear();
    LUGroup *b = Service::getGroupsModel()->groups().at(1);
    hub()->closeGroup(b);
    QCOMPARE(live.closed.size(), 5); // the recorder's four and the camera's one
}

void TestDistributor::virtualChannelClosesItsNodes()
{
    FakeView live(DeviceView::Kind::LiveView);
    hub()->closeVirtualChannel(m_virtual, -1);
    hub()->closeVirtualChannel(-1, m_virtualChannel);
    QVERIFY(live.closed.isEmpty());
    hub()->closeVirtualChannel(m_virtual, m_virtualChannel);
    QCOMPARE(live.closed, m_channelsC);
}

void TestDistributor::inUseQuestions()
{
    LUGroupChannel *virtualChannel = nullptr;
    for (LUGroupDevice *node : allNodes()) {
        if (node->ID == m_virtualInC)
            virtualChannel = node->channels().value(0);
    }
    QVERIFY(virtualChannel);
    QVERIFY(!hub()->isVirtualChannelInUse(m_virtual, m_dvr, 2));
    virtualChannel->setPreviewState(LUGroupChannel::Open, false);
    QVERIFY(hub()->isVirtualChannelInUse(m_virtual, m_dvr, 2));
    QVERIFY(!hub()->isVirtualChannelInUse(m_virtual, m_dvr, 1));
    QVERIFY(!hub()->isVirtualChannelInUse(m_dvr, m_dvr, 2));
    QVERIFY(hub()->isVirtualDeviceInUse(m_virtual));
    // Shown only through the virtual device: the recorder itself is free.
    QVERIFY(!hub()->isDeviceInUse(device(m_dvr)));
    virtualChannel->setPreviewState(LUGroupChannel::Idle, false);

    LUGroupDevice *b = Service::getGroupsModel()->groups().at(1)->groupDevices().at(0);
    b->channels().at(3)->setPlaybackState(LUGroupChannel::OfflineWaiting, false);
    QVERIFY(hub()->isDeviceInUse(device(m_dvr)));
    QVERIFY(hub()->isGroupInUse(Service::getGroupsModel()->groups().at(1)));
    QVERIFY(!hub()->isGroupInUse(Service::getGroupsModel()->groups().at(0)));
}

void TestDistributor::playNoticesReachTheirPages()
{
    FakeView live(DeviceView::Kind::LiveView);
    FakeView playback(DeviceView::Kind::RemotePlayback);
    FakeView local(DeviceView::Kind::LocalPlayback);
    takeToasts();
    hub()->stopMainStreamViews(device(m_dvr));
    QCOMPARE(live.mainStopped, QList<qint64>{m_dvr});
    QCOMPARE(playback.mainStopped, QList<qint64>{m_dvr});
    QVERIFY(local.mainStopped.isEmpty());
    hub()->stopRemotePlayback();
    QCOMPARE(playback.playbackStopped, 1);
    QCOMPARE(live.playbackStopped, 0);
    QCOMPARE(takeToasts().size(), 2);
}

void TestDistributor::videoLossReachesThePaneAndToasts()
{
    FakeView live(DeviceView::Kind::LiveView);
    LUDevice *dvr = device(m_dvr);
    dvr->channelRecords = QByteArray(4 * LUDevice::ChannelRecordSize, '\0');
    Settings::instance()->setEditionFlag(55, true);
    takeToasts();

    hub()->alarmReport(dvr, 189, simpleAlarm(3, 1));
    QCOMPARE(live.videoLoss, QStringList{QString("%1/3/1").arg(m_dvr)});
    QCOMPARE(quint8(dvr->channelRecords.at(3 * 48 + 33)), quint8(1));
    QVERIFY2(takeToasts().isEmpty(), "no pane with an idle picture: no toast");

    live.showsIdlePicture = true;
    const int before = popups();
    hub()->alarmReport(dvr, 189, simpleAlarm(3, 1));
    QCOMPARE(popups(), before + 1);
    hub()->alarmReport(dvr, 189, simpleAlarm(3, 0));
    QCOMPARE(popups(), before + 1); // the end of a loss resumes without a toast
    QCOMPARE(live.videoLoss.last(), QString("%1/3/0").arg(m_dvr));
    QCOMPARE(quint8(dvr->channelRecords.at(3 * 48 + 33)), quint8(0));
}

void TestDistributor::soundsCloseOnEveryLivePage()
{
    FakeView first(DeviceView::Kind::LiveView);
    FakeView second(DeviceView::Kind::LiveView);
    FakeView playback(DeviceView::Kind::RemotePlayback);
    QSignalSpy closed(hub(), &DevMsgDistributor::closeSoundRequest);
    hub()->closeSound();
    QCOMPARE(closed.size(), 1);
    QCOMPARE(first.soundRefreshed + second.soundRefreshed, 2);
    QCOMPARE(playback.soundRefreshed, 0);
}

void TestDistributor::pagesWithoutImplementerAreSkipped()
{
    LUDevice *dvr = device(m_dvr);
    hub()->closeDeviceViews(dvr);
    hub()->stopMainStreamViews(dvr);
    hub()->stopRemotePlayback();
    hub()->notifyVideoLoss(dvr, 1, 1);
    hub()->showStatusMarks(QByteArray(896, '\0'), dvr);
    {
        FakeView live(DeviceView::Kind::LiveView);
        hub()->showStatusMarks(QByteArray(10, '\0'), dvr);
        QCOMPARE(live.lastMarks.size(), 4);
    }
    QVERIFY(DeviceViews::all().isEmpty());
}

void TestDistributor::switchingCountdown()
{
    QSignalSpy ticks(hub(), &DevMsgDistributor::screenSwitchRemainTick);
    QSignalSpy switches(hub(), &DevMsgDistributor::multiScreenSwitchRequest);
    QSignalSpy syncs(hub(), &DevMsgDistributor::syncAllScreenSwitchRequest);

    hub()->startScreenSwitch(999);
    QCOMPARE(syncs.size(), 0);
    // No switch timer may start: nothing marks that but a span.
    QTest::qWait(50);
    QCOMPARE(ticks.size(), 0);

    hub()->startScreenSwitch(20000);
    QCOMPARE(syncs.size(), 1);
    hub()->stopScreenSwitch(); // the steps below drive it by hand
    ticks.clear();
    QList<int> seen;
    for (int i = 0; i < 20; ++i) {
        hub()->processScreenSwitch();
        seen << ticks.takeFirst().at(0).toInt();
        QCOMPARE(switches.size(), i == 19 ? 1 : 0);
    }
    QList<int> expected;
    for (int n = 19; n >= 0; --n)
        expected << n;
    QCOMPARE(seen, expected);
    QCOMPARE(hub()->switchRemain(), 20);
}

void TestDistributor::switchingRunsOnTheClock()
{
    FastClock clock(QDateTime::currentDateTime(), 100);
    LUClock::setInstance(&clock);
    QSignalSpy ticks(hub(), &DevMsgDistributor::screenSwitchRemainTick);
    QSignalSpy switches(hub(), &DevMsgDistributor::multiScreenSwitchRequest);
    hub()->startScreenSwitch(3000);
    QVERIFY(switches.wait(testsupport::TryHangGuardMs));
    QCOMPARE(ticks.size(), 3);
    hub()->stopScreenSwitch();
    QCOMPARE(ticks.last().at(0).toInt(), -1);
}

OCELLUS_TEST_MAIN(TestDistributor)
#include "tst_distributor.moc"
