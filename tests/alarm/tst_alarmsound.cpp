// Alarm strategies end to end against emulated devices: channels of a DVR
// and of a virtual device that borrows the DVR's channel 5 are ticked, Sound
// is chosen for motion and saved; a motion alarm raised on the emulator
// sounds on the ticked channels only, and all of it comes back after the
// models are made again, as at the next start.
#include "support/devicefixture.h"

#include "alarm/widget_alarmconfig.h"
#include "mediaui/alarmsoundplayer.h"
#include "core/languagetable.h"
#include "core/settings.h"
#include "data/dataservices.h"
#include "data/ludevicesmodel.h"
#include "data/lualarmconfig.h"
#include "data/lualarmconfigmodelmng.h"
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "data/luuser.h"
#include "device/ludevice.h"
#include "distributor/devmsgdistributor.h"
#include "support/groupsfixture.h"
#include "support/scriptedprompt.h"
#include "support/testhome.h"
#include "widgets/dialog_base.h"

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace GroupsFixture;

namespace {
// The test writes 2 and reads back 1 through this role, the numbers Qt uses for a full and a
// partial tick.
constexpr int SoundCheckRole = LUGroupsModel::AlarmStrategyCheckRole;
const QString MotionSound = QStringLiteral("/sounds/motion.wav");

// Kept apart from the players, since each player is given away in a unique_ptr while the test goes
// on reading what was played.
struct PlayLog
{
    QStringList played;
};

// Stands in for real sound output: play() appends the file name at once and stop() leaves the log
// alone, so the length of the log is the number of play() calls since it was last cleared.
class FakePlayer : public AlarmSoundPlayer
{
public:
    explicit FakePlayer(PlayLog *log) : m_log(log) {}
    bool isAvailable() const override { return true; }
    void play(const QString &file) override { m_log->played << file; }
    void stop() override {}

private:
    // Borrowed, not owned: it points at the test object's m_log, which has to outlive the players.
    PlayLog *m_log;
};

// Returns the first device of that name, or null when there is none; callers use the result at
// once, so the device must have been added before the models were made. The pointer belongs to the
// current models and has to be looked up again after a restart.
LUDevice *deviceNamed(const QString &name)
{
    for (LUDevice *device : Service::getDevicesModel()->devices()) {
        if (device->Name == name)
            return device;
    }
    return nullptr;
}

// The path names group, device node and channel, as in Demo, DVR, d2. An item of another type
// gives null through the cast.
LUGroupChannel *channelAt(const QStringList &path)
{
    return qobject_cast<LUGroupChannel *>(Service::getGroupsModel()->itemFromIndex(indexOf(path)));
}
} // namespace

class TestAlarmSound : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void tickedChannelsSoundAndComeBack();

private:
    void startAndWaitOnline();
    void listenForAlarms();
    bool raiseMotion(int channel);

    DevsimFixture m_devsim;
    PlayLog m_log;
};

void TestAlarmSound::initTestCase()
{
    setUp();
    // The emulator accepts admin with this password; the test stores the same one in TDevice,
    // otherwise the login could not reach Online.
    const QJsonArray users{QJsonObject{{"name", "admin"}, {"password", FleetPassword}}};
    const QString error = startFleet(
        &m_devsim, {DevsimFixture::device("dvr8", "dvr", {}, {}, {{"users", users}, {"channels", 8}})});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The lambda keeps a pointer to this test object, so cleanupTestCase() takes the factory out
    // again.
    AlarmSoundPlayer::setFactory([this] { return std::make_unique<FakePlayer>(&m_log); });
    Settings::instance()->motionSound.setValue(MotionSound);
    // An edition whose alarm sound is on: elsewhere the ticks are not offered.
    Settings::instance()->alarmSound.setValue(true);
    Dialog_Base::setExecHook([](Dialog_Base *) { return 0; });
}

void TestAlarmSound::cleanupTestCase()
{
    reset();
    AlarmSoundPlayer::setFactory({});
}

// Serves the first start and the second one, once the rows are in the database.
void TestAlarmSound::startAndWaitOnline()
{
    startModels();
    QTRY_COMPARE_WITH_TIMEOUT(deviceNamed(QStringLiteral("dvr8"))->getLoginState(),
                              int(LUDevice::Online), 15000);
    // Online alone is not enough: the test raises alarms next, so it also waits until the emulator
    // has been asked for them.
    QTRY_VERIFY(m_devsim.asksForAlarms(QStringLiteral("dvr8")));
}

// The flags sit on the group nodes, which are made anew with the models, so this is called again
// after each start.
void TestAlarmSound::listenForAlarms()
{
    // As the main window does once it shows the alarm list.
    for (LUGroup *group : Service::getGroupsModel()->groups()) {
        for (LUGroupDevice *node : group->groupDevices())
            node->alarmEnabled = true;
    }
    Service::getDevMsgDistributor()->setAlarmSoundEnabled(true);
}

// True means that the emulator took the command, not that the alarm has arrived; callers wait for
// the log to grow. Channels count from 0.
bool TestAlarmSound::raiseMotion(int channel)
{
    return m_devsim.ok({{"cmd", "alarm"}, {"device", "dvr8"}, {"kind", "motion"},
                        {"channel", channel}, {"on", true}});
}

void TestAlarmSound::tickedChannelsSoundAndComeBack()
{
    reset();
    login(LUUser::SuperUser);
    const qint64 dvr = addDevice(QStringLiteral("dvr8"), QStringLiteral("127.0.0.1"),
                                 m_devsim.port(QStringLiteral("dvr8")), 8);
    exec(QStringLiteral("UPDATE TDevice SET Password = ? WHERE ID = ?"), {FleetPassword, dvr});
    const qint64 virt = addDevice(QStringLiteral("virtual"), QString(), 0, 1, true);
    // The virtual device's channel at position 0 stands for channel 5 of the DVR; the id returned
    // ties v1 to it below.
    const qint64 borrowed = addVirtualChannel(virt, dvr, 5, 0);
    const qint64 group = addGroup(QStringLiteral("Demo"), 0);
    const qint64 node = addGroupDevice(group, dvr, QStringLiteral("DVR"), 0);
    // Name and number agree, d0 to d7 on channels 0 to 7, so a tick on d2 is looked for in
    // alarmBits(2).
    for (int n = 0; n < 8; ++n)
        addChannel(node, QStringLiteral("d%1").arg(n), n, n);
    addChannel(addGroupDevice(group, virt, QStringLiteral("V"), 1), QStringLiteral("v1"), 0, 0,
               borrowed);
    startAndWaitOnline();
    LUDevice *real = deviceNamed(QStringLiteral("dvr8"));

    auto page = std::make_unique<Widget_AlarmConfig>();
    page->show();
    QTest::mouseClick(page->newButton(), Qt::LeftButton);
    QCOMPARE(page->strategyList()->count(), 2);
    // Kept to compare with the ids the channels carry after the restart.
    const qint64 strategy = Service::getGroupsModel()->selectedAlarmStrategyId();
    LUGroupsModel *groups = Service::getGroupsModel();
    QVERIFY(groups->setData(indexOf({"Demo", "DVR", "d2"}), 2, SoundCheckRole));
    QVERIFY(groups->setData(indexOf({"Demo", "V", "v1"}), 2, SoundCheckRole));
    page->panel(LUAlarmConfig::Motion).sound->click();
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    QVERIFY(prompt().takeTold().contains(languageText(844)));
    QCOMPARE(real->alarmBits(2), 1);
    // The group's own d5 was never ticked: this bit comes from v1, by way of the borrowed channel.
    QCOMPARE(real->alarmBits(5), 1);
    QCOMPARE(real->alarmBits(3), 0);

    listenForAlarms();
    // One connection carries the alarms in order: had the unticked channel
    // sounded, two sounds would be there once the ticked one is.
    QVERIFY(raiseMotion(3));
    QVERIFY(raiseMotion(2));
    QTRY_COMPARE_WITH_TIMEOUT(m_log.played.size(), 1, 5000);
    // Channel 4 is unticked as well. Of the four alarms only those of 2 and 5 count, which makes
    // the total 2.
    QVERIFY(raiseMotion(4));
    QVERIFY(raiseMotion(5));
    QTRY_COMPARE_WITH_TIMEOUT(m_log.played.size(), 2, 5000);
    QCOMPARE(m_log.played, QStringList({MotionSound, MotionSound}));

    // The next start: the models are made again and the DVR logs in anew.
    page.reset();
    stopModels();
    // Emptied so that the count after the restart begins at 0.
    m_log.played.clear();
    startAndWaitOnline();
    // The earlier pointer belonged to the models just stopped.
    real = deviceNamed(QStringLiteral("dvr8"));
    QCOMPARE(channelAt({"Demo", "DVR", "d2"})->alarmStrategyID, strategy);
    QCOMPARE(channelAt({"Demo", "V", "v1"})->alarmStrategyID, strategy);
    // -1 marks a channel without a strategy.
    QCOMPARE(channelAt({"Demo", "DVR", "d3"})->alarmStrategyID, qint64(-1));
    QTRY_COMPARE_WITH_TIMEOUT(real->alarmBits(5), 1, 5000);
    QCOMPARE(real->alarmBits(2), 1);
    QCOMPARE(real->alarmBits(3), 0);

    page = std::make_unique<Widget_AlarmConfig>();
    page->show();
    QListWidget *list = page->strategyList();
    QCOMPARE(list->count(), 2);
    // Item views take mouse events on their viewport, and visualItemRect() is in its coordinates.
    // Row 1 is the second of the two strategies.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(1)).center());
    QVERIFY(page->panel(LUAlarmConfig::Motion).sound->isChecked());
    QVERIFY(!page->panel(LUAlarmConfig::IoInput).sound->isChecked());
    // Only d2 of the eight channels is ticked, so the DVR node shows the partial state, 1.
    QCOMPARE(indexOf({"Demo", "DVR"}).data(SoundCheckRole), QVariant(1));

    listenForAlarms();
    QVERIFY(raiseMotion(3));
    QVERIFY(raiseMotion(5));
    // Channel 3 stays silent and 5 sounds, hence one entry.
    QTRY_COMPARE_WITH_TIMEOUT(m_log.played.size(), 1, 5000);
    page.reset();
}

OCELLUS_TEST_MAIN(TestAlarmSound)
#include "tst_alarmsound.moc"
