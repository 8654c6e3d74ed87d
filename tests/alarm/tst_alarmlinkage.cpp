// The alarm list and its linkage against an emulated recorder: reports
// raised on the emulator become rows with their start or end, strategies
// ticked on channels record, take pictures and open popups, and every way a
// channel goes away ends what its alarms started.
#include "support/devicefixture.h"

#include "alarm/model_alarms.h"
#include "core/filesinwriting.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "data/dataservices.h"
#include "data/lualarmconfig.h"
#include "data/lualarmconfigmodelmng.h"
#include "data/lualarmconfigstrategy.h"
#include "data/luclock.h"
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "data/lulogwriter.h"
#include "data/ludevicesmodel.h"
#include "data/luuser.h"
#include "data/modelevents.h"
#include "device/devicefacade.h"
#include "device/deviceevents.h"
#include "device/deviceblocks.h"
#include "device/devicerequests.h"
#include "device/ludevice.h"
#include "distributor/devmsgdistributor.h"
#include "livepreview/videopopup.h"
#include "mediaui/alarmsoundplayer.h"
#include "rodede/launchedthread.h"
#include "support/groupsfixture.h"
#include "support/stderrcapture.h"
#include "support/testhome.h"
#include "support/videoseconds.h"
#include "widgets/dialog_base.h"

#include <QAbstractItemModel>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPersistentModelIndex>
#include <QPixmapCache>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <memory>

using namespace GroupsFixture;

namespace {
constexpr int LinkCheckRole = LUGroupsModel::AlarmStrategyCheckRole;

// Minutes pass as tenths of milliseconds: a 5 minute record ends after 3 s.
class FastClock : public LUClock
{
public:
    int timerInterval(qint64 wallMs) const override
    {
        asked.append(wallMs);
        return int(wallMs / 100);
    }
    mutable QList<qint64> asked;
};

class CountingPlayer : public AlarmSoundPlayer
{
public:
    explicit CountingPlayer(QStringList *log) : m_log(log) {}
    bool isAvailable() const override { return true; }
    void play(const QString &file) override { m_log->append(file); }
    void stop() override {}

private:
    QStringList *m_log;
};

// A popup without video, so that many can open without devices.
QWidget *plainPopup(LUGroupChannel *)
{
    auto *content = new QWidget;
    content->setFixedSize(400, 300);
    return content;
}

Model_Alarms *alarmsModel()
{
    return Service::getAlarmsModel();
}

// The alarm of a row of the status bar's table, null past its end.
Model_Alarm *alarmAt(int row)
{
    return static_cast<Model_Alarm *>(
        alarmsModel()->table()->index(row, 0).data(Model_Alarms::AlarmRole).value<void *>());
}

Model_Alarm *topAlarm()
{
    return alarmAt(0);
}

LUGroupDevice *nodeNamed(const QString &name)
{
    for (LUGroup *group : Service::getGroupsModel()->groups()) {
        for (LUGroupDevice *node : group->groupDevices()) {
            if (node->Name == name)
                return node;
        }
    }
    return nullptr;
}

LUGroupChannel *channelOf(const QString &node, int no)
{
    for (LUGroupChannel *channel : nodeNamed(node)->channels()) {
        if (channel->NO == no)
            return channel;
    }
    return nullptr;
}

LUDevice *linkedDevice(const QString &name)
{
    for (LUDevice *device : Service::getDevicesModel()->devices()) {
        if (device->Name == name)
            return device;
    }
    return nullptr;
}

// The time range the client's local player gives a file, in media
// microseconds (the device's local time read as UTC); false when it does
// not open.
bool playerRange(const QString &path, qint64 *start, qint64 *end)
{
    QObject receiver;
    PlayFileRequest request;
    std::memset(&request, 0, sizeof request);
    request.receiver = &receiver;
    const QByteArray utf8 = path.toUtf8();
    if (utf8.size() >= qsizetype(sizeof request.path))
        return false;
    std::memcpy(request.path, utf8.constData(), size_t(utf8.size()));
    const PreviewWindow window{nullptr, 0, 0, 0};
    QLUFactory *session = DevOpenPlayFile(0, &window, &request);
    if (!session)
        return false;
    const bool ok = DevGetPlayFileTimeRange(session, request.playerInstance, start, end) == 0;
    DevClosePlayFile(session);
    DevLogout(session);
    return ok;
}

qint64 mediaUs(const QDateTime &local)
{
    return (local.toMSecsSinceEpoch() + qint64(local.offsetFromUtc()) * 1000) * 1000;
}

qint64 alarmLogRows()
{
    return value(QStringLiteral("SELECT COUNT(*) FROM TAlarmLog")).toLongLong();
}

qint64 operationLogRows()
{
    return value(QStringLiteral("SELECT COUNT(*) FROM TOperationLog")).toLongLong();
}
} // namespace

class TestAlarmLinkage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    // First: the sessions earlier tests leave open count the reports too.
    void everyReportLeavesOneLogRow();
    void reportsListStartAndEnd();
    void listKeepsFiveHundred();
    void sortedTableFollowsItsAlarms();
    void hiddenKindLinksWithoutRowOrSound();
    void sharedRecordAndCapture();
    void burstStartsBeforeItsThreads();
    void refusedCaptureNamesNoFile();
    void clearedListGetsNoLatePicture();
    void popupsCountAndLimit();
    void popupNeedsLiveViewRight();
    void stopsEndEverything_data();
    void stopsEndEverything();
    void badReportsListNothingFalse_data();
    void badReportsListNothingFalse();
    void faultsLeaveNothingOpen_data();
    void faultsLeaveNothingOpen();
    void lostRecordStreamComesBack_data();
    void lostRecordStreamComesBack();
    void recordLostBeforeItsFirstPictureGoesOnInItsFile();

private:
    // A strategy with the given triggers for motion, ticked on the channels.
    LUAlarmConfig *tickStrategy(const QList<LUGroupChannel *> &channels, bool capture, bool record,
                                bool popup, bool sound, int minutes = 5);
    // Raises or ends an alarm of dvr8's channel once a report of it went out.
    bool raise(int channel, bool on, const QString &kind = QStringLiteral("motion"));
    // How many alarm reports dvr8 has sent to the sessions asking for them.
    qint64 alarmReportsSent();
    // Live streams dvr8 has opened on a channel so far.
    qint64 liveOpened(int channel);

    DevsimFixture m_devsim;
    FastClock m_clock;
    QStringList m_sounds;
    QWidget m_mainWindow;
};

void TestAlarmLinkage::initTestCase()
{
    setUp();
    const QJsonArray users{QJsonObject{{"name", "admin"}, {"password", FleetPassword}}};
    const QString error = startFleet(
        &m_devsim,
        {DevsimFixture::device("dvr8", "dvr", {}, {}, {{"users", users}, {"channels", 8}})});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    AlarmSoundPlayer::setFactory([this] { return std::make_unique<CountingPlayer>(&m_sounds); });
    Settings::instance()->motionSound.setValue(QStringLiteral("/sounds/motion.wav"));
    Settings::instance()->alarmInputSound.setValue(QStringLiteral("/sounds/input.wav"));
    LUClock::setInstance(&m_clock);
    // Entries are stored as they are logged, on the logging thread.
    LULogWriter::stopThread();
    m_mainWindow.resize(640, 480);
    m_mainWindow.show();
}

void TestAlarmLinkage::init()
{
    reset();
    login(LUUser::SuperUser);
    const qint64 dvr = addDevice(QStringLiteral("dvr8"), QStringLiteral("127.0.0.1"),
                                 m_devsim.port(QStringLiteral("dvr8")), 8);
    exec(QStringLiteral("UPDATE TDevice SET Password = ? WHERE ID = ?"), {FleetPassword, dvr});
    // A device nobody answers, with channels enough for every popup.
    const qint64 big = addDevice(QStringLiteral("big"), QStringLiteral("127.0.0.1"), 9, 40);
    const qint64 group = addGroup(QStringLiteral("Demo"), 0);
    const qint64 node = addGroupDevice(group, dvr, QStringLiteral("DVR"), 0);
    for (int n = 0; n < 8; ++n)
        addChannel(node, QStringLiteral("d%1").arg(n), n, n);
    const qint64 bigNode = addGroupDevice(group, big, QStringLiteral("BIG"), 1);
    for (int n = 0; n < 40; ++n)
        addChannel(bigNode, QStringLiteral("b%1").arg(n), n, n);
    startModels();
    QTRY_COMPARE_WITH_TIMEOUT(linkedDevice(QStringLiteral("dvr8"))->getLoginState(),
                              int(LUDevice::Online), 15000);
    for (LUGroup *g : Service::getGroupsModel()->groups()) {
        for (LUGroupDevice *n : g->groupDevices())
            n->alarmEnabled = true;
    }
    Service::getDevMsgDistributor()->setAlarmSoundEnabled(true);
    alarmsModel()->setMainWindow(&m_mainWindow);
    alarmsModel()->clearAll();
    VideoPopup::install(&plainPopup);
    m_sounds.clear();
    m_clock.asked.clear();
}

void TestAlarmLinkage::cleanup()
{
    if (alarmsModel())
        alarmsModel()->stopAllAlarmProcesses();
    VideoPopup::install(nullptr);
}

void TestAlarmLinkage::cleanupTestCase()
{
    reset();
    LUClock::setInstance(nullptr);
    AlarmSoundPlayer::setFactory({});
}

LUAlarmConfig *TestAlarmLinkage::tickStrategy(const QList<LUGroupChannel *> &channels,
                                              bool capture, bool record, bool popup, bool sound,
                                              int minutes)
{
    LUAlarmConfigModelMng *manager = LUAlarmConfigModelMng::instance();
    LUAlarmConfigStrategy *strategy = manager->addStrategy(QStringLiteral("linked"));
    if (!strategy)
        return nullptr;
    LUGroupsModel *groups = Service::getGroupsModel();
    groups->setAlarmStrategy(strategy->ID);
    for (LUGroupChannel *channel : channels) {
        const QString node = channel->groupDevice()->Name;
        if (!groups->setData(indexOf({"Demo", node, channel->Name}), 2, LinkCheckRole))
            return nullptr;
    }
    for (LUAlarmConfig *config : manager->configs()) {
        if (config->StrategyID != strategy->ID || config->AlarmType == LUAlarmConfig::VideoLoss)
            continue;
        config->TriggerCapture = capture;
        config->TriggerRecord = record;
        config->TriggerRecordTime = minutes;
        config->TriggerPopup = popup;
        config->TriggerPopupTime = minutes;
        config->TriggerSound = sound;
        if (config->AlarmType == LUAlarmConfig::Motion)
            LUAlarmConfigModelMng::applySoundMask(config);
    }
    for (LUAlarmConfig *config : manager->configs()) {
        if (config->StrategyID == strategy->ID && config->AlarmType == LUAlarmConfig::Motion)
            return config;
    }
    return nullptr;
}

qint64 TestAlarmLinkage::alarmReportsSent()
{
    return m_devsim.command({{"cmd", "alarmReports"}, {"device", "dvr8"}})
        .value(QStringLiteral("sent"))
        .toInteger();
}

qint64 TestAlarmLinkage::liveOpened(int channel)
{
    qint64 opened = 0;
    const QJsonObject sent = m_devsim.command({{"cmd", "liveSent"}, {"device", "dvr8"}});
    for (const QJsonValue &stream : sent.value(QStringLiteral("streams")).toArray()) {
        if (stream[QStringLiteral("channel")].toInt() == channel)
            opened += stream[QStringLiteral("opened")].toInteger();
    }
    return opened;
}

bool TestAlarmLinkage::raise(int channel, bool on, const QString &kind)
{
    // The client asks for alarms as its login ends and does not wait for
    // the answer: on a busy machine a report raised as soon as the device
    // shows online can find no session asking for it. It is raised again
    // until one went out; only a device that never subscribes runs out the
    // devices' hang guard.
    const QJsonObject request{
        {"cmd", "alarm"}, {"device", "dvr8"}, {"kind", kind}, {"channel", channel}, {"on", on}};
    const QDeadlineTimer deadline(DeviceHangMs);
    for (;;) {
        const qint64 before = alarmReportsSent();
        if (!m_devsim.ok(request))
            return false;
        if (alarmReportsSent() > before)
            return true;
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
}

void TestAlarmLinkage::reportsListStartAndEnd()
{
    const qint64 logged = alarmLogRows();
    QVERIFY(raise(1, true));
    QTRY_VERIFY_WITH_TIMEOUT(topAlarm() != nullptr, 5000);
    QCOMPARE(topAlarm()->sequence, quint64(1));
    QCOMPARE(topAlarm()->state, 1);
    QCOMPARE(topAlarm()->stateText, languageText(324));
    QVERIFY(raise(1, false));
    QTRY_COMPARE_WITH_TIMEOUT(alarmsModel()->table()->rowCount(), 2, 5000);
    QCOMPARE(topAlarm()->state, 0);
    QCOMPARE(topAlarm()->stateText, languageText(325));
    QCOMPARE(alarmsModel()->table()->index(0, 5).data().toString(), languageText(325));
    QTRY_COMPARE_WITH_TIMEOUT(alarmLogRows(), logged + 2, 5000);

    // A channel the node does not have takes no number and leaves no row.
    alarmsModel()->addAlarm(nodeNamed(QStringLiteral("DVR")), 60, 0, 1);
    alarmsModel()->addAlarm(nodeNamed(QStringLiteral("DVR")), 2, 0, 1);
    QCOMPARE(topAlarm()->sequence, quint64(3));
    QTRY_COMPARE_WITH_TIMEOUT(alarmLogRows(), logged + 3, 5000);
    alarmsModel()->clearAll();
    alarmsModel()->addAlarm(nodeNamed(QStringLiteral("DVR")), 2, 1, 1);
    QCOMPARE(topAlarm()->sequence, quint64(1));
}

// Motion walking fast over every channel: each report the device sent is
// one alarm log row, however many arrive between two hand-overs.
void TestAlarmLinkage::everyReportLeavesOneLogRow()
{
    // The client's writer thread, as its main window starts it.
    LULogWriter::setFlushInterval(50);
    LULogWriter::startThread();
    const auto stopWriter = qScopeGuard([] { LULogWriter::stopThread(); });
    const qint64 logged = alarmLogRows();
    const qint64 sentBefore = alarmReportsSent();
    QVERIFY(m_devsim.ok({{"cmd", "alarmPeriod"}, {"device", "dvr8"}, {"ms", 2}}));
    QTRY_VERIFY_WITH_TIMEOUT(alarmReportsSent() - sentBefore >= 600, 20000);
    QVERIFY(m_devsim.ok({{"cmd", "alarmPeriod"}, {"device", "dvr8"}, {"ms", 0}}));
    const qint64 reports = alarmReportsSent() - sentBefore;
    QTRY_COMPARE_WITH_TIMEOUT(alarmLogRows() - logged, reports, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(Service::getDevMsgDistributor()->cachedAlarmCount(), 0, 5000);
    QCOMPARE(alarmLogRows() - logged, reports);
}

void TestAlarmLinkage::listKeepsFiveHundred()
{
    LUGroupDevice *node = nodeNamed(QStringLiteral("BIG"));
    alarmsModel()->addAlarm(node, 0, 0, 1);
    QCOMPARE(alarmsModel()->alarms().first()->sequence, quint64(1));
    for (int i = 1; i < 501; ++i)
        alarmsModel()->addAlarm(node, i % 40, i % 3, i % 2);
    QCOMPARE(alarmsModel()->alarms().size(), Model_Alarms::MaxAlarms);
    QCOMPARE(alarmsModel()->table()->rowCount(), Model_Alarms::MaxAlarms);
    // The oldest is gone for good, and no row points at it: the listed
    // alarms are all there are.
    QCOMPARE(alarmsModel()->alarms().first()->sequence, quint64(2));
    QCOMPARE(Model_Alarm::onHeap(), Model_Alarms::MaxAlarms);
    QCOMPARE(topAlarm()->sequence, quint64(501));
    const QAbstractItemModel *table = alarmsModel()->table();
    QCOMPARE(
        static_cast<Model_Alarm *>(
            table->index(table->rowCount() - 1, 0).data(Model_Alarms::AlarmRole).value<void *>()),
        alarmsModel()->alarms().first());
    // Cleared, they all go.
    alarmsModel()->clearAll();
    QCOMPARE(Model_Alarm::onHeap(), 0);
}

// The rows sorted by a column: a selected row goes along with its alarm,
// a new alarm still comes on top, and at the limit the rows that go are
// those of alarms that went, wherever the sort put them.
void TestAlarmLinkage::sortedTableFollowsItsAlarms()
{
    LUGroupDevice *node = nodeNamed(QStringLiteral("BIG"));
    for (int channel : {3, 0, 7, 1, 5})
        alarmsModel()->addAlarm(node, channel, 0, 1);
    QAbstractItemModel *table = alarmsModel()->table();
    const auto channelTexts = [table] {
        QStringList texts;
        for (int row = 0; row < table->rowCount(); ++row)
            texts << table->index(row, 3).data().toString();
        return texts;
    };
    Model_Alarm *third = alarmsModel()->alarms().at(2);
    const QPersistentModelIndex selected = table->index(table->rowCount() - 3, 3);
    QCOMPARE(alarmAt(selected.row()), third);

    for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        table->sort(3, order);
        QStringList expected = channelTexts();
        std::sort(expected.begin(), expected.end());
        if (order == Qt::DescendingOrder)
            std::reverse(expected.begin(), expected.end());
        QCOMPARE(channelTexts(), expected);
        QVERIFY(selected.isValid());
        QCOMPARE(selected.column(), 3);
        QCOMPARE(alarmAt(selected.row()), third);
    }

    alarmsModel()->addAlarm(node, 2, 0, 1);
    QCOMPARE(alarmAt(0), alarmsModel()->alarms().constLast());
    for (int i = 0; i < Model_Alarms::MaxAlarms; ++i)
        alarmsModel()->addAlarm(node, i % 40, 0, i % 2);
    QCOMPARE(table->rowCount(), Model_Alarms::MaxAlarms);
    for (int row = 0; row < table->rowCount(); ++row)
        QVERIFY2(alarmsModel()->alarms().contains(alarmAt(row)), qPrintable(QString::number(row)));
    QVERIFY(!selected.isValid());
}

void TestAlarmLinkage::hiddenKindLinksWithoutRowOrSound()
{
    LUGroupChannel *channel = channelOf(QStringLiteral("BIG"), 3);
    QVERIFY(tickStrategy({channel}, false, false, true, true));
    QCOMPARE(channel->alarmStrategyChanged, 1);
    QList<Model_Alarm *> signalled;
    connect(alarmsModel(), &Model_Alarms::sendAlarmInfoForEmap, this,
            [&](Model_Alarm *alarm, LUGroupChannel *) { signalled << alarm; });
    LUGroupDevice *node = nodeNamed(QStringLiteral("BIG"));
    alarmsModel()->setShownAlarmTypes({0, 2});
    alarmsModel()->addAlarm(node, 1, 0, 1);
    alarmsModel()->addAlarm(node, 3, 1, 1); // hidden, linked
    alarmsModel()->addAlarm(node, 2, 0, 1);
    QCOMPARE(channel->alarmStrategyChanged, 0);
    QCOMPARE(alarmsModel()->table()->rowCount(), 2);
    QCOMPARE(alarmsModel()->alarms().size(), 3);
    QCOMPARE(signalled.size(), 3);
    QCOMPARE(alarmsModel()->popupCount(), 1);
    QVERIFY(m_sounds.isEmpty());

    // An end of a fully linked kind neither links nor sounds.
    alarmsModel()->stopAllAlarmProcesses();
    alarmsModel()->setShownAlarmTypes({0, 1, 2});
    alarmsModel()->addAlarm(node, 3, 1, 0);
    QCOMPARE(alarmsModel()->popupCount(), 0);
    QVERIFY(alarmsModel()->linkageOf(channel) == nullptr);
    QVERIFY(m_sounds.isEmpty());
    alarmsModel()->addAlarm(node, 3, 1, 1);
    QCOMPARE(m_sounds, QStringList{QStringLiteral("/sounds/input.wav")});

    // Shown again, the hidden one's row is back in time order.
    QStringList order;
    for (int row = alarmsModel()->table()->rowCount() - 1; row >= 0; --row)
        order << alarmsModel()->table()->index(row, 3).data().toString();
    QCOMPARE(order, QStringList({"b1", "b3", "b2", "b3", "b3"}));
}

void TestAlarmLinkage::sharedRecordAndCapture()
{
    LUGroupChannel *channel = channelOf(QStringLiteral("DVR"), 2);
    // The record runs for an hour (36 s on this clock) from each alarm:
    // however slow the machine, the second alarm comes while it runs. Its
    // timer is run out at the end.
    constexpr int RecordMinutes = 60;
    QVERIFY(tickStrategy({channel}, true, true, false, true, RecordMinutes));
    const qint64 raisedUs = mediaUs(QDateTime::currentDateTime());
    QVERIFY(raise(2, true));
    QTRY_VERIFY_WITH_TIMEOUT(topAlarm() != nullptr, 5000);
    Model_Alarm *first = topAlarm();
    QVERIFY(!first->recordPath.isEmpty());
    QVERIFY(FilesInWriting::instance()->contains(first->recordPath));
    // The picture is taken off the GUI thread; the alarm names it once written.
    QTRY_VERIFY_WITH_TIMEOUT(first->capturePath.endsWith(QLatin1String(".jpg")), 5000);
    QCOMPARE(alarmsModel()->table()->index(0, Model_Alarms::CaptureColumn).data().toString(),
             QFileInfo(first->capturePath).fileName());
    QCOMPARE(QImageReader(first->capturePath).format(), QByteArray("jpeg"));
    QCOMPARE(alarmsModel()->table()->index(0, Model_Alarms::RecordColumn).data(Qt::ForegroundRole),
             QVariant(QColor(Qt::blue)));
    // The list's sound and the hub's are one sound.
    QCOMPARE(m_sounds.size(), 1);
    // The record holds pictures before the first alarm ends.
    QTRY_VERIFY_WITH_TIMEOUT(!testsupport::videoFrames(first->recordPath).isEmpty(), 30000);
    const qint64 firstEndsUs = mediaUs(QDateTime::currentDateTime());

    QVERIFY(raise(2, false));
    QVERIFY(raise(2, true));
    QTRY_COMPARE_WITH_TIMEOUT(alarmsModel()->alarms().size(), 3, 5000);
    Model_Alarm *second = nullptr;
    for (Model_Alarm *alarm : alarmsModel()->alarms()) {
        if (alarm != first && alarm->state == 1)
            second = alarm;
    }
    QVERIFY(second);
    QCOMPARE(second->recordPath, first->recordPath);
    QTRY_VERIFY_WITH_TIMEOUT(second->capturePath.endsWith(QLatin1String(".jpg")), 5000);
    QCOMPARE(m_clock.asked.count(RecordMinutes * 60000 + 5), 2);

    // The timer ends the record: the file is finished and let go.
    const QString path = first->recordPath;
    const QStringList captures{first->capturePath, second->capturePath};
    QPixmap cached(16, 16);
    cached.fill(Qt::red);
    const QPixmapCache::Key key = QPixmapCache::insert(cached);
    QTimer *recordTimer = alarmsModel()->linkageOf(channel)->recordTimer;
    QVERIFY(recordTimer && recordTimer->isActive());
    QCOMPARE(recordTimer->interval(), (RecordMinutes * 60000 + 5) / 100);
    QVERIFY(FilesInWriting::instance()->contains(path));
    recordTimer->start(0);
    QTRY_VERIFY_WITH_TIMEOUT(!FilesInWriting::instance()->contains(path), 15000);
    const qint64 letGoUs = mediaUs(QDateTime::currentDateTime());
    // Its record ended and its pictures taken, nothing of the linkage runs:
    // it is gone.
    QVERIFY(alarmsModel()->linkageOf(channel) == nullptr);
    QVERIFY(QFile(path).size() > 0);

    // Our player opens it, and its frames, by their own time stamps, lie in
    // the order of the alarms. The device starts the alarm's stream at its
    // key frame at or before the moment asked, so the record starts with a
    // key frame no further before the alarm than the stream's key frames lie
    // apart, and before the first alarm ended; it ends with a frame the
    // device sent before the record was let go. (The second alarm's own
    // span is the timer's: asked for twice above.)
    qint64 start = 0;
    qint64 end = 0;
    QVERIFY(playerRange(path, &start, &end));
    const QList<testsupport::VideoFrame> frames = testsupport::videoFrames(path);
    QVERIFY(!frames.isEmpty());
    QVERIFY(frames.first().key);
    QCOMPARE(start, frames.first().us);
    qint64 keysApart = 0;
    for (const testsupport::VideoFrame &f : frames) {
        if (f.key && f.us > frames.first().us) {
            keysApart = f.us - frames.first().us;
            break;
        }
    }
    QVERIFY2(keysApart > 0, "one key frame in the record");
    const auto at = [](qint64 us) {
        return QDateTime::fromMSecsSinceEpoch(us / 1000, Qt::UTC).toString(Qt::ISODateWithMs);
    };
    QVERIFY2(start >= raisedUs - keysApart,
             qPrintable(at(start) + " before " + at(raisedUs) + " by more than a key interval"));
    QVERIFY2(start <= firstEndsUs, qPrintable(at(start) + " after " + at(firstEndsUs)));
    QVERIFY2(frames.last().us <= letGoUs,
             qPrintable(at(frames.last().us) + " after " + at(letGoUs)));
    QVERIFY(end >= start && end <= letGoUs);

    // Once the memory went back, the alarms name the same files as before.
    QPixmap found;
    QTRY_VERIFY(!QPixmapCache::find(key, &found));
    QCOMPARE(first->recordPath, path);
    QCOMPARE(second->recordPath, path);
    QCOMPARE(QStringList({first->capturePath, second->capturePath}), captures);
}

void TestAlarmLinkage::refusedCaptureNamesNoFile()
{
    LUGroupChannel *channel = channelOf(QStringLiteral("DVR"), 4);
    QVERIFY(tickStrategy({channel}, true, false, false, false));
    QVERIFY(m_devsim.ok({{"cmd", "channelState"}, {"device", "dvr8"}, {"channel", 4},
                         {"online", false}}));
    takeToasts();
    QVERIFY(raise(4, true));
    QTRY_VERIFY_WITH_TIMEOUT(topAlarm() != nullptr, 5000);
    // The failed picture ends the linkage, which had nothing else to do.
    QTRY_VERIFY_WITH_TIMEOUT(alarmsModel()->linkageOf(channel) == nullptr, 5000);
    QVERIFY(topAlarm()->capturePath.isEmpty());
    QCOMPARE(alarmsModel()->table()->index(0, Model_Alarms::CaptureColumn).data().toString(),
             languageText(333));
    QVERIFY(m_devsim.ok({{"cmd", "channelState"}, {"device", "dvr8"}, {"channel", 4},
                         {"online", true}}));
}

// A picture asked for by an alarm of a list cleared since names none of
// the new alarms, though they are numbered from 1 again.
void TestAlarmLinkage::clearedListGetsNoLatePicture()
{
    LUGroupChannel *channel = channelOf(QStringLiteral("DVR"), 3);
    QVERIFY(tickStrategy({channel}, true, false, false, false));
    LUGroupDevice *node = nodeNamed(QStringLiteral("DVR"));
    // Its picture comes back through the event loop, not before the list
    // is cleared here.
    alarmsModel()->addAlarm(node, 3, 0, 1);
    QVERIFY(alarmsModel()->linkageOf(channel));
    alarmsModel()->clearAll();
    alarmsModel()->addAlarm(node, 0, 0, 1);
    QCOMPARE(topAlarm()->sequence, quint64(1));
    QTRY_VERIFY_WITH_TIMEOUT(alarmsModel()->linkageOf(channel) == nullptr, 10000);
    QVERIFY(topAlarm()->capturePath.isEmpty());
    // The channel's next alarm gets its own.
    alarmsModel()->addAlarm(node, 3, 0, 1);
    QTRY_VERIFY_WITH_TIMEOUT(topAlarm()->capturePath.endsWith(QLatin1String(".jpg")), 10000);
}

// A burst's records and popups are up as soon as their alarms are handled;
// the threads of their streams and players come after, from the player
// library's launcher, in turn. Held here, every linkage stands meanwhile;
// let go, every record gets its pictures.
void TestAlarmLinkage::burstStartsBeforeItsThreads()
{
    QList<LUGroupChannel *> channels;
    for (int n = 0; n < 3; ++n)
        channels << channelOf(QStringLiteral("DVR"), n);
    // An hour (36 s on this clock): nothing ends while it is looked at.
    constexpr int Minutes = 60;
    QVERIFY(tickStrategy(channels, false, true, true, false, Minutes));
    rodede::LaunchedThread::holdLaunches(true);
    auto letGo = qScopeGuard([] { rodede::LaunchedThread::holdLaunches(false); });
    for (LUGroupChannel *channel : std::as_const(channels))
        alarmsModel()->addAlarm(nodeNamed(QStringLiteral("DVR")), int(channel->NO), 0, 1);
    QStringList records;
    for (LUGroupChannel *channel : std::as_const(channels)) {
        const ALARM_PROCESS_S *linkage = alarmsModel()->linkageOf(channel);
        QVERIFY(linkage);
        QVERIFY(linkage->recordStream);
        QVERIFY(!linkage->recordPath.isEmpty());
        QVERIFY(linkage->popupWindow);
        records << linkage->recordPath;
    }
    letGo.dismiss();
    rodede::LaunchedThread::holdLaunches(false);
    for (const QString &record : std::as_const(records))
        QTRY_VERIFY_WITH_TIMEOUT(!testsupport::videoFrames(record).isEmpty(), 30000);
}

void TestAlarmLinkage::popupsCountAndLimit()
{
    QList<LUGroupChannel *> channels;
    for (int n = 0; n < 34; ++n)
        channels << channelOf(QStringLiteral("BIG"), n);
    // Popups stay up for an hour (36 s on this clock): none closes on its
    // own while the burst is looked at, however slow the machine; their
    // timers are run out at the end.
    constexpr int PopupMinutes = 60;
    QVERIFY(tickStrategy(channels, false, false, true, false, PopupMinutes));
    LUGroupDevice *node = nodeNamed(QStringLiteral("BIG"));
    const QRect screen = m_mainWindow.screen()->geometry();

    alarmsModel()->addAlarm(node, 0, 0, 1);
    Dialog_Base *firstWindow = alarmsModel()->linkageOf(channels[0])->popupWindow;
    QVERIFY(firstWindow);
    QCOMPARE(firstWindow->geometry().center(), screen.center());
    alarmsModel()->addAlarm(node, 1, 0, 1);
    QCOMPARE(alarmsModel()->linkageOf(channels[1])->popupWindow->pos(),
             firstWindow->pos() + QPoint(30, 30));
    // A second start arms the open popup again and does nothing else: it
    // stays where it is and opens no other; the next new one cascades on.
    const QPoint firstAt = firstWindow->pos();
    QTimer *firstTimer = alarmsModel()->linkageOf(channels[0])->popupTimer;
    firstTimer->stop();
    alarmsModel()->addAlarm(node, 0, 0, 1);
    QCOMPARE(alarmsModel()->popupCount(), 2);
    QCOMPARE(alarmsModel()->linkageOf(channels[0])->popupWindow, firstWindow);
    QVERIFY(firstTimer->isActive());
    QCOMPARE(firstWindow->pos(), firstAt);
    alarmsModel()->addAlarm(node, 2, 0, 1);
    QCOMPARE(alarmsModel()->linkageOf(channels[2])->popupWindow->pos(),
             alarmsModel()->linkageOf(channels[1])->popupWindow->pos() + QPoint(30, 30));

    for (int n = 3; n < 33; ++n)
        alarmsModel()->addAlarm(node, n, 0, 1);
    QCOMPARE(alarmsModel()->popupCount(), 32);
    QVERIFY(!alarmsModel()->linkageOf(channels[32])->popupWindow);
    // Of the burst, the popup of the last alarm that opened one is in front.
    QTRY_VERIFY(alarmsModel()->linkageOf(channels[31])->popupWindow->isActiveWindow());
    // The limit refuses new windows only: an open one is still armed
    // again, where it is, or a storm closes them all after their first span.
    Dialog_Base *open = alarmsModel()->linkageOf(channels[3])->popupWindow;
    QTimer *openTimer = alarmsModel()->linkageOf(channels[3])->popupTimer;
    const QPoint openAt = open->pos();
    openTimer->stop();
    alarmsModel()->addAlarm(node, 3, 0, 1);
    QVERIFY(openTimer->isActive());
    QCOMPARE(open->pos(), openAt);
    QCOMPARE(alarmsModel()->linkageOf(channels[3])->popupWindow, open);
    QCOMPARE(alarmsModel()->popupCount(), 32);
    // Of the burst, the last popup opened is still the one in front.
    QCoreApplication::processEvents();
    QVERIFY(alarmsModel()->linkageOf(channels[31])->popupWindow->isActiveWindow());

    // Closed by the user, by its timer, by code: each counts down once.
    alarmsModel()->linkageOf(channels[5])->popupWindow->closeDialog();
    QCOMPARE(alarmsModel()->popupCount(), 31);
    alarmsModel()->addAlarm(node, 32, 0, 1);
    QCOMPARE(alarmsModel()->popupCount(), 32);
    QVERIFY(alarmsModel()->linkageOf(channels[32])->popupWindow);
    QPointer<Dialog_Base> byCode = alarmsModel()->linkageOf(channels[6])->popupWindow;
    byCode->close();
    QTRY_VERIFY(byCode.isNull());
    QCOMPARE(alarmsModel()->popupCount(), 31);
    // A linkage whose popup has gone, with nothing else to do, goes too;
    // the channel's next alarm links anew.
    QVERIFY(!alarmsModel()->linkageOf(channels[6]));
    alarmsModel()->addAlarm(node, 6, 0, 1);
    QCOMPARE(alarmsModel()->popupCount(), 32);
    QVERIFY(alarmsModel()->linkageOf(channels[6])->popupWindow);
    // Each open popup's timer runs for the strategy's span; when it runs
    // out, the popup closes and counts down.
    QList<QPointer<QTimer>> armed;
    for (LUGroupChannel *channel : std::as_const(channels)) {
        const ALARM_PROCESS_S *linkage = alarmsModel()->linkageOf(channel);
        if (!linkage || !linkage->popupWindow)
            continue;
        QVERIFY(linkage->popupTimer && linkage->popupTimer->isActive());
        QCOMPARE(linkage->popupTimer->interval(), (PopupMinutes * 60000 + 5) / 100);
        linkage->popupTimer->start(0);
        armed << linkage->popupTimer;
    }
    QCOMPARE(armed.size(), 32);
    QTRY_COMPARE_WITH_TIMEOUT(alarmsModel()->popupCount(), 0, 15000);
    // Every linkage went with its popup, the timer that ended it with it.
    for (LUGroupChannel *channel : std::as_const(channels))
        QVERIFY(!alarmsModel()->linkageOf(channel));
    for (const QPointer<QTimer> &timer : std::as_const(armed))
        QTRY_VERIFY(timer.isNull());
}

void TestAlarmLinkage::popupNeedsLiveViewRight()
{
    LUGroupChannel *channel = channelOf(QStringLiteral("BIG"), 7);
    QVERIFY(tickStrategy({channel}, false, false, true, false));
    login(LUUser::Operator, false, QStringLiteral("watcher"));
    alarmsModel()->addAlarm(nodeNamed(QStringLiteral("BIG")), 7, 0, 1);
    QCOMPARE(alarmsModel()->popupCount(), 0);
    QVERIFY(alarmsModel()->linkageOf(channel) != nullptr);
}

void TestAlarmLinkage::stopsEndEverything_data()
{
    QTest::addColumn<int>("stop");
    QTest::newRow("device deleted") << 0;
    QTest::newRow("channel removed") << 1;
    QTest::newRow("login refused") << 2;
    QTest::newRow("window closed") << 3;
}

void TestAlarmLinkage::stopsEndEverything()
{
    QFETCH(int, stop);
    LUGroupChannel *channel = channelOf(QStringLiteral("DVR"), 6);
    QVERIFY(tickStrategy({channel}, false, true, true, false, 60));
    QVERIFY(raise(6, true));
    QTRY_VERIFY_WITH_TIMEOUT(alarmsModel()->linkageOf(channel) != nullptr, 5000);
    const QString path = alarmsModel()->linkageOf(channel)->recordPath;
    QVERIFY(FilesInWriting::instance()->contains(path));
    QCOMPARE(alarmsModel()->popupCount(), 1);
    QPointer<Dialog_Base> window = alarmsModel()->linkageOf(channel)->popupWindow;
    QTRY_VERIFY_WITH_TIMEOUT(QFile(path).size() > 0, 10000);
    LUDevice *device = linkedDevice(QStringLiteral("dvr8"));
    // Pictures the style and the popups cached while linkages ran.
    QPixmap cached(16, 16);
    cached.fill(Qt::red);
    const QPixmapCache::Key key = QPixmapCache::insert(cached);
    switch (stop) {
    case 0:
        emit ModelEvents::instance()->deviceLeaving(device);
        break;
    case 1:
        emit ModelEvents::instance()->channelLeaving(channel);
        break;
    case 2:
        emit DeviceEvents::instance()->loginFailed(device);
        break;
    default:
        alarmsModel()->stopAllAlarmProcesses();
        break;
    }
    QVERIFY(alarmsModel()->linkageOf(channel) == nullptr);
    QCOMPARE(alarmsModel()->popupCount(), 0);
    QVERIFY(!FilesInWriting::instance()->contains(path));
    QTRY_VERIFY(window.isNull());
    QVERIFY(QFile(path).size() > 0);
    // The memory the linkages left goes back once the last has ended, the
    // cached pictures with it; the listed alarm still names its record.
    QPixmap found;
    QTRY_VERIFY(!QPixmapCache::find(key, &found));
    QCOMPARE(topAlarm()->recordPath, path);
}

// Reports as a device in the simple form sends them: channel and status,
// then bytes nobody reads.
void TestAlarmLinkage::badReportsListNothingFalse_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("rows");
    const auto report = [](quint32 channel, quint32 status, int size) {
        QByteArray bytes(size, '\x5a');
        DeviceBlocks::putU32(bytes, 0, channel);
        DeviceBlocks::putU32(bytes, 4, status);
        return bytes;
    };
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("too short for the status") << QByteArray(7, '\0') << 0;
    QTest::newRow("oversized") << report(1, 1, 64 * 1024) << 1;
    QTest::newRow("channel beyond the device") << report(60, 1, 8) << 0;
    QTest::newRow("channel with the top bit") << report(0x80000001u, 1, 8) << 0;
}

void TestAlarmLinkage::badReportsListNothingFalse()
{
    QFETCH(QByteArray, payload);
    QFETCH(int, rows);
    LUGroupChannel *channel = channelOf(QStringLiteral("DVR"), 1);
    QVERIFY(tickStrategy({channel}, true, true, true, true));
    emit DeviceEvents::instance()->alarmReported(linkedDevice(QStringLiteral("dvr8")), 191,
                                                 payload);
    QTRY_COMPARE_WITH_TIMEOUT(Service::getDevMsgDistributor()->cachedAlarmCount(), 0, 5000);
    QCOMPARE(alarmsModel()->table()->rowCount(), rows);
    QCOMPARE(alarmsModel()->popupCount(), rows);
    if (rows) {
        QCOMPARE(topAlarm()->channel, channel);
        QCOMPARE(topAlarm()->state, 1);
    }
}

void TestAlarmLinkage::faultsLeaveNothingOpen_data()
{
    QTest::addColumn<bool>("drop");
    QTest::addColumn<bool>("refused");
    QTest::newRow("device drops while recording and playing") << true << false;
    QTest::newRow("preview refused") << false << true;
}

// The popup plays the channel's real video; whatever the device does, the
// linkage ends on its timers (a minute: 0.6 s on this clock) and leaves
// nothing open.
void TestAlarmLinkage::faultsLeaveNothingOpen()
{
    QFETCH(bool, drop);
    QFETCH(bool, refused);
    VideoPopup::install(nullptr);
    const auto clearFaults =
        qScopeGuard([this] { m_devsim.ok({{"cmd", "mediaClear"}, {"device", "dvr8"}}); });
    LUGroupChannel *channel = channelOf(QStringLiteral("DVR"), 5);
    QVERIFY(tickStrategy({channel}, true, true, true, false, 1));
    if (refused)
        QVERIFY(m_devsim.ok({{"cmd", "mediaFault"}, {"device", "dvr8"}, {"kind", "live"},
                             {"channel", 5}, {"refuse", true}}));
    QVERIFY(raise(5, true));
    QTRY_VERIFY_WITH_TIMEOUT(alarmsModel()->linkageOf(channel) != nullptr, 5000);
    const QString path = alarmsModel()->linkageOf(channel)->recordPath;
    if (drop)
        QVERIFY(m_devsim.ok({{"cmd", "drop"}, {"device", "dvr8"}}));
    QTRY_COMPARE_WITH_TIMEOUT(alarmsModel()->popupCount(), 0, 10000);
    // Record, popup and picture ended: the linkage is gone.
    QTRY_VERIFY_WITH_TIMEOUT(alarmsModel()->linkageOf(channel) == nullptr, 10000);
    QVERIFY(path.isEmpty() || !FilesInWriting::instance()->contains(path));
    QTRY_COMPARE_WITH_TIMEOUT(linkedDevice(QStringLiteral("dvr8"))->getLoginState(),
                              int(LUDevice::Online), 15000);
}

void TestAlarmLinkage::lostRecordStreamComesBack_data()
{
    QTest::addColumn<QJsonObject>("command");
    // Every stream the device opens breaks at its first message until the
    // fault is cleared.
    QTest::addColumn<bool>("torn");
    // The library reports a stream that stopped answering as it reports a
    // cut one: broken.
    QTest::newRow("cut") << QJsonObject{{"cmd", "mediaCut"}, {"kind", "live"}, {"channel", 7}}
                         << false;
    QTest::newRow("ended, 306") << QJsonObject{{"cmd", "streamStatus"}, {"channel", 7},
                                               {"code", 306}}
                                << false;
    QTest::newRow("broken, 308") << QJsonObject{{"cmd", "streamStatus"}, {"channel", 7},
                                                {"code", 308}}
                                 << false;
    QTest::newRow("refused, 208") << QJsonObject{{"cmd", "streamStatus"}, {"channel", 7},
                                                 {"code", 208}}
                                  << false;
    QTest::newRow("device dropped its sessions") << QJsonObject{{"cmd", "drop"}} << false;
    QTest::newRow("torn at every reopening")
        << QJsonObject{{"cmd", "mediaFault"}, {"kind", "live"}, {"channel", 7}, {"malformed", true}}
        << true;
}

// While the record's time runs, a stream it lost is opened again, paced,
// and the record goes on in a file of its own; the lost stream's file is
// finished with what it holds, and the record still ends on its timer.
void TestAlarmLinkage::lostRecordStreamComesBack()
{
    QFETCH(QJsonObject, command);
    QFETCH(bool, torn);
    const auto clearFaults =
        qScopeGuard([this] { m_devsim.ok({{"cmd", "mediaClear"}, {"device", "dvr8"}}); });
    LUGroupChannel *channel = channelOf(QStringLiteral("DVR"), 7);
    // Ten hours, six minutes on this clock: the record's time outlasts the
    // test however slow the machine; its timer is run out at the end.
    constexpr int RecordMinutes = 600;
    QVERIFY(tickStrategy({channel}, false, true, false, false, RecordMinutes));
    QVERIFY(raise(7, true));
    QTRY_VERIFY_WITH_TIMEOUT(alarmsModel()->linkageOf(channel) != nullptr, DeviceHangMs);
    const ALARM_PROCESS_S *linkage = alarmsModel()->linkageOf(channel);
    const QString lostFile = linkage->recordPath;
    QVERIFY(!lostFile.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!testsupport::videoFrames(lostFile).isEmpty(), 30000);
    QTimer *recordTimer = linkage->recordTimer;
    QVERIFY(recordTimer && recordTimer->isActive());
    const int leftBefore = recordTimer->remainingTime();
    const qint64 logRows = operationLogRows();
    const qint64 openedBefore = liveOpened(7);

    StderrCapture errors(StderrCapture::WithWarnings);
    command.insert(QStringLiteral("device"), QStringLiteral("dvr8"));
    QVERIFY(m_devsim.ok(command));
    QTRY_VERIFY_WITH_TIMEOUT(!FilesInWriting::instance()->contains(lostFile), DeviceHangMs);
    if (torn) {
        // Reopened again and again (the pauses between are the live view's
        // pacing, whose growth its own tests pin).
        QTRY_VERIFY_WITH_TIMEOUT(liveOpened(7) >= openedBefore + 4, DeviceHangMs);
        // A stream without pictures starts no file.
        QVERIFY(linkage->recordPath.isEmpty());
        QVERIFY(m_devsim.ok({{"cmd", "mediaClear"}, {"device", "dvr8"}}));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!linkage->recordPath.isEmpty(), 30000);
    const QString nextFile = linkage->recordPath;
    QVERIFY(nextFile != lostFile);
    QVERIFY(FilesInWriting::instance()->contains(nextFile));
    QTRY_VERIFY_WITH_TIMEOUT(!testsupport::videoFrames(nextFile).isEmpty(), 30000);
    // The record keeps its end.
    QCOMPARE(alarmsModel()->linkageOf(channel)->recordTimer, recordTimer);
    QVERIFY(recordTimer->isActive() && recordTimer->remainingTime() <= leftBefore);
    QCOMPARE(operationLogRows(), logRows);
    errors.restore();
    const QStringList lost = errors.lines().filter(QStringLiteral("alarm record of d7 lost"));
    QVERIFY2(lost.size() == 1, qPrintable(lost.join('\n')));

    recordTimer->start(0);
    QTRY_VERIFY_WITH_TIMEOUT(alarmsModel()->linkageOf(channel) == nullptr, 15000);
    QVERIFY(!FilesInWriting::instance()->contains(nextFile));
    // Both files are finished: the player opens them.
    for (const QString &file : {lostFile, nextFile}) {
        qint64 start = 0;
        qint64 end = 0;
        QVERIFY2(playerRange(file, &start, &end), qPrintable(file));
        QVERIFY(end >= start);
    }
    QCOMPARE(topAlarm()->recordPath, lostFile);
}

// A record whose stream is lost before its first picture leaves nothing
// in its file: the stream opened again writes there, so that the alarm's
// row names the pictures and no file of the record is empty.
void TestAlarmLinkage::recordLostBeforeItsFirstPictureGoesOnInItsFile()
{
    const auto clearFaults =
        qScopeGuard([this] { m_devsim.ok({{"cmd", "mediaClear"}, {"device", "dvr8"}}); });
    LUGroupChannel *channel = channelOf(QStringLiteral("DVR"), 7);
    QVERIFY(tickStrategy({channel}, false, true, false, false, 600));
    // Every stream breaks at its first message, before any picture.
    QVERIFY(m_devsim.ok({{"cmd", "mediaFault"},
                         {"device", "dvr8"},
                         {"kind", "live"},
                         {"channel", 7},
                         {"malformed", true}}));
    const qint64 openedBefore = liveOpened(7);
    QVERIFY(raise(7, true));
    QTRY_VERIFY_WITH_TIMEOUT(topAlarm() != nullptr, DeviceHangMs);
    const QString file = topAlarm()->recordPath;
    QVERIFY(!file.isEmpty());
    const ALARM_PROCESS_S *linkage = alarmsModel()->linkageOf(channel);
    QVERIFY(linkage);
    QTRY_VERIFY_WITH_TIMEOUT(liveOpened(7) >= openedBefore + 2, DeviceHangMs);
    QTRY_VERIFY_WITH_TIMEOUT(!FilesInWriting::instance()->contains(file), DeviceHangMs);
    QVERIFY(linkage->recordPath.isEmpty());

    QVERIFY(m_devsim.ok({{"cmd", "mediaClear"}, {"device", "dvr8"}}));
    QTRY_VERIFY_WITH_TIMEOUT(!linkage->recordPath.isEmpty(), DeviceHangMs);
    QCOMPARE(linkage->recordPath, file);
    QVERIFY(FilesInWriting::instance()->contains(file));
    QTRY_VERIFY_WITH_TIMEOUT(!testsupport::videoFrames(file).isEmpty(), DeviceHangMs);

    linkage->recordTimer->start(0);
    QTRY_VERIFY_WITH_TIMEOUT(alarmsModel()->linkageOf(channel) == nullptr, 15000);
    QVERIFY(!FilesInWriting::instance()->contains(file));
    qint64 start = 0;
    qint64 end = 0;
    QVERIFY(playerRange(file, &start, &end));
    QCOMPARE(topAlarm()->recordPath, file);
}

OCELLUS_TEST_MAIN(TestAlarmLinkage)
#include "tst_alarmlinkage.moc"
