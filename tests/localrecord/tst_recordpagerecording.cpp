// The local record page acting on real recording: a channel of the emulator
// ticked in the schedule tree and started in the running info is recorded
// by the operator, a change of the strategy's stream type ends the record
// once and starts it again on the other stream, and unticking ends it.
// Channels leave the strategy and the tree while the operator's thread
// records them (the run under ThreadSanitizer looks at this one). The PC
// clock is a test clock that stays inside the schedule.

#include "core/settings.h"
#include "data/dataservices.h"
#include "data/luclock.h"
#include "data/lugroupchannel.h"
#include "data/lugroupsmodel.h"
#include "data/lulocalrecordstrategy.h"
#include "data/lulocalrecordstrategytime.h"
#include "data/lurecordschemodelmanager.h"
#include "device/ludevice.h"
#include "localrecord/lulocalrecordfileinfosmng.h"
#include "localrecord/lulocalrecordoperator.h"
#include "localrecord/lulocalrecordrunninginfomodel.h"
#include "localrecord/lusavepathlist.h"
#include "localrecord/recscheduleboard.h"
#include "localrecord/widget_local_record_runninginfo.h"
#include "localrecord/widget_local_record_schedule.h"
#include "localrecord/widhet_local_record_scheandmng.h"
#include "support/groupsfixture.h"
#include "support/recordfixture.h"
#include "support/scriptedprompt.h"
#include "support/testhome.h"
#include "widgets/lutableview.h"

#include "support/devicefixture.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSettings>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTreeView>
#include <QTest>

#include <algorithm>

using namespace GroupsFixture;

namespace {

// A Wednesday morning that does not move, so that the schedule covers
// "now" for the whole run.
class FrozenClock : public LUClock
{
public:
    QDateTime now() const override { return QDateTime(QDate(2024, 3, 13), QTime(10, 0)); }
};

const QStringList ChannelPath{QStringLiteral("G"), QStringLiteral("DVR"), QStringLiteral("c1")};

LUGroupChannel *channelNode(const QStringList &path = ChannelPath)
{
    return static_cast<LUGroupChannel *>(
        Service::getGroupsModel()->itemFromIndex(indexOf(path)));
}

QStringList pathOf(const QString &channel)
{
    return {QStringLiteral("G"), QStringLiteral("DVR"), channel};
}

bool setRecordCheck(const QStringList &path, Qt::CheckState state)
{
    return Service::getGroupsModel()->setData(indexOf(path), int(state),
                                              LUGroupsModel::RecordScheduleCheckRole);
}

// Started as the running info's start button does it.
void startRecords(const QList<LUGroupChannel *> &channels)
{
    QMutexLocker locker(&LURecordScheModelManager::instance()->mutex);
    for (LUGroupChannel *channel : channels) {
        channel->IsChecked = true;
        channel->IsStart = true;
    }
}

// The index rows of a channel, open ones counted apart.
struct Rows
{
    int closed = 0;
    int open = 0;
};

Rows rowsOf(qint64 channelId)
{
    Rows rows;
    for (const LocalRecordFileEntry &entry : Service::getLocalRecordFileInfosMng()->fileInfos()) {
        if (entry.ChannelId == channelId)
            ++(entry.closed ? rows.closed : rows.open);
    }
    return rows;
}

} // namespace

class TstRecordPageRecording : public QObject
{
    Q_OBJECT

private:
    DevsimFixture m_devsim;
    FakeDiskSpace m_disk;
    FrozenClock m_clock;
    QTemporaryDir m_roots;
    LUGroupChannel *m_channel = nullptr;
    QList<int> m_results;

    LULocalRecordOperator *recorder() const { return LULocalRecordOperator::instance(); }

    // A mouse click on the node's check box, where the delegate takes it.
    static void tickInTree(QTreeView *tree, const QModelIndex &index)
    {
        tree->expandAll();
        QStyleOptionViewItem option;
        option.initFrom(tree->viewport());
        option.rect = tree->visualRect(index);
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect box =
            tree->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, tree);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
    }

    QList<int> resultsSince(qsizetype from) const { return m_results.mid(from); }

    // The channel's open file holds written frames (after its second key
    // frame): a file ended before that is empty and leaves the index.
    static bool holdsFrames(LUGroupChannel *channel)
    {
        const LocalRecordFileEntry open =
            Service::getLocalRecordFileInfosMng()->openFileInfo(channel);
        qint64 firstUs = 0;
        qint64 lastUs = 0;
        return open.key != 0 &&
               LULocalRecordFileInfosMng::spanOfFile(open.filePath, &firstUs, &lastUs);
    }

private slots:
    void initTestCase()
    {
        setUp();
        LUClock::setInstance(&m_clock);
        QVERIFY(m_roots.isValid());
        QSettings *settings = appSettings();
        settings->remove(QStringLiteral("LocalRecordSaveMng"));
        settings->setValue(QStringLiteral("LocalRecordSaveMng/1/Filepath"), m_roots.path() + '/');
        settings->setValue(QStringLiteral("LocalRecordSaveMng/1/flag"), 1);
        settings->setValue(QStringLiteral("LocalRecordSaveMng/size"), 1);
        settings->setValue(QStringLiteral("LocalRecordSaveMng/curSavePathInfoIndex"), 0);
        QCOMPARE(LUSavePathList::instance()->currentSavePath(), m_roots.path() + '/');

        const QString error = startFleet(&m_devsim);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        reset();
        exec(QStringLiteral("DELETE FROM TLocalRecordStrategyTime"));
        exec(QStringLiteral("DELETE FROM TLocalRecordStrategy"));
        exec(QStringLiteral("DELETE FROM TLocalRecordFileInfo"));
        login(0);
        const qint64 device = addDevice(QStringLiteral("DVR"), QStringLiteral("127.0.0.1"),
                                        m_devsim.port(QStringLiteral("dvr")), 4);
        const qint64 node =
            addGroupDevice(addGroup(QStringLiteral("G"), 0), device, QStringLiteral("DVR"), 0);
        addChannel(node, QStringLiteral("c1"), 0, 0);
        addChannel(node, QStringLiteral("c2"), 1, 1);
        addChannel(node, QStringLiteral("c3"), 2, 2);
        // A password from an older database is read as it stands.
        exec(QStringLiteral("UPDATE TDevice SET Password = ? WHERE ID = ?"), {FleetPassword, device});
        startModels();
        prompt().answer = nullptr;
        takeToasts();

        m_channel = channelNode();
        QVERIFY(m_channel && m_channel->realDevice);
        // The client logs in to the device as it does at start-up.
        QTRY_COMPARE_WITH_TIMEOUT(int(m_channel->realDevice->getLoginState()), int(LUDevice::Online),
                                  15000);
        connect(recorder(), &LULocalRecordOperator::localRecordStatusChanegeReq, this,
                [this](const LocalRecordStatus &status) {
                    if (m_channel && status.channelId == m_channel->ID)
                        m_results.append(status.result);
                });
        recorder()->startWorker();
    }

    void cleanupTestCase()
    {
        recorder()->stopWorker();
        m_channel = nullptr;
        stopModels();
        LUClock::setInstance(nullptr);
        DevCleanup();
    }

    void tickedChannelRecordsAndFollowsTheStreamType()
    {
        Widhet_Local_record_ScheAndMng page;
        page.resize(1200, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        // A strategy that covers every half hour of every day.
        page.ReocrdSCheduleShow();
        Widget_local_record_schedule *schedule = page.schedulePage();
        schedule->everyDayBox()->setChecked(true);
        QBitArray allDay(RecScheduleBoard::CellCount, true);
        schedule->dayRows()[0]->setSlots(allDay);
        QTest::mouseClick(schedule->saveButton(), Qt::LeftButton);
        LULocalRecordStrategy *strategy = Service::getGroupsModel()->selectedRecordStrategy();
        QVERIFY(strategy);
        QCOMPARE(strategy->LocalRecordStreamType, qint16(0));

        // Ticked under the strategy, the channel is scheduled but not started.
        tickInTree(schedule->treeView(), indexOf(ChannelPath));
        QCOMPARE(m_channel->recordStrategy, strategy);
        QTRY_COMPARE(m_results, QList<int>{2});
        // Nothing marks "not started": three ticks would have started it.
        QTest::qWait(3 * LULocalRecordOperator::TickMs);
        QVERIFY(!recorder()->hasStream(m_channel));

        // Started from the running info: recorded at the first tick that
        // has the stream's time (the tick that opens the stream may not).
        page.RecoedmanagerShow();
        Widget_local_record_RunningInfo *info = page.managementFrame();
        QCOMPARE(LULocalRecordRunningInfoModel::instance()->rowCount(), 1);
        const QRect row = info->infoTable()->visualRect(
            LULocalRecordRunningInfoModel::instance()->index(0, 0));
        QTest::mouseClick(info->infoTable()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          row.center());
        QVERIFY(m_channel->IsChecked);
        qsizetype seen = m_results.size();
        QTest::mouseClick(info->startButton(), Qt::LeftButton);
        QVERIFY(m_channel->IsStart);
        QTRY_VERIFY_WITH_TIMEOUT(recorder()->isRecording(m_channel), 15000);
        QTRY_VERIFY(!resultsSince(seen).isEmpty() && resultsSince(seen).last() == 0);
        QCOMPARE(resultsSince(seen).count(0), 1);
        QVERIFY(resultsSince(seen).count(4) + 1 == resultsSince(seen).size());
        LULocalRecordFileInfosMng *index = Service::getLocalRecordFileInfosMng();
        const LocalRecordFileEntry first = index->openFileInfo(m_channel);
        QVERIFY(first.key != 0);
        const QString firstFile = first.filePath;
        QTRY_VERIFY_WITH_TIMEOUT(holdsFrames(m_channel), 20000);

        // The sub stream, saved: one stop, then the record goes on.
        page.ReocrdSCheduleShow();
        seen = m_results.size();
        QTest::mouseClick(schedule->streamTypeBox(1), Qt::LeftButton);
        QTest::mouseClick(schedule->saveButton(), Qt::LeftButton);
        QCOMPARE(strategy->LocalRecordStreamType, qint16(1));
        QTRY_VERIFY_WITH_TIMEOUT(recorder()->isRecording(m_channel), 15000);
        QTRY_VERIFY(resultsSince(seen).size() >= 2 && resultsSince(seen).last() == 0);
        // No second stop follows; nothing marks that but the ticks after.
        QTest::qWait(3 * LULocalRecordOperator::TickMs);
        const QList<int> afterChange = resultsSince(seen);
        QCOMPARE(afterChange.first(), 2);
        QCOMPARE(afterChange.count(2), 1);
        QCOMPARE(afterChange.count(0), 1);
        // The first file was finished with its span; the record goes on in
        // a file of its own.
        const LocalRecordFileEntry second = index->openFileInfo(m_channel);
        QVERIFY(second.key != 0);
        QVERIFY(second.filePath != firstFile);
        bool firstClosed = false;
        for (const LocalRecordFileEntry &entry : index->fileInfos())
            if (entry.filePath == firstFile)
                firstClosed = entry.closed && entry.EndTime.isValid();
        QVERIFY(firstClosed);

        // Unticked: the record ends and the channel leaves the operator.
        QTRY_VERIFY_WITH_TIMEOUT(holdsFrames(m_channel), 20000);
        tickInTree(schedule->treeView(), indexOf(ChannelPath));
        QVERIFY(!m_channel->recordStrategy);
        QVERIFY(!m_channel->IsStart);
        QTRY_VERIFY(!recorder()->hasStream(m_channel));
        // Nothing marks "not opened again": three ticks would have.
        QTest::qWait(3 * LULocalRecordOperator::TickMs);
        QVERIFY(!recorder()->hasStream(m_channel));
        QCOMPARE(index->openFileInfo(m_channel).key, quint64(0));
    }

    // Unticked and ticked again, and deleted from the tree, while the
    // operator's thread ticks and records: the others record on, what left
    // has its stream gone and its rows closed.
    void channelsLeaveWhileRecorded()
    {
        LURecordScheModelManager *manager = LURecordScheModelManager::instance();
        LULocalRecordStrategy *strategy = manager->newStrategy(QStringLiteral("leaving"));
        QVERIFY(strategy);
        auto *allDay = new LULocalRecordStrategyTime;
        allDay->weekDay = 0;
        allDay->NomalRecord = QBitArray(RecScheduleBoard::CellCount, true);
        QVERIFY(manager->replaceTimesOfStrategy(strategy->ID, {allDay}));
        LUGroupsModel *groups = Service::getGroupsModel();
        groups->setRecordStrategy(strategy);
        QVERIFY(setRecordCheck({QStringLiteral("G"), QStringLiteral("DVR")}, Qt::Checked));
        LUGroupChannel *stays = channelNode(pathOf(QStringLiteral("c1")));
        LUGroupChannel *toggled = channelNode(pathOf(QStringLiteral("c2")));
        LUGroupChannel *deleted = channelNode(pathOf(QStringLiteral("c3")));
        QVERIFY(stays && toggled && deleted);
        QCOMPARE(stays->recordStrategy, strategy);
        QCOMPARE(deleted->recordStrategy, strategy);
        startRecords({stays, toggled, deleted});
        const auto allRecord = [&](const QList<LUGroupChannel *> &channels) {
            return std::all_of(channels.cbegin(), channels.cend(),
                               [&](LUGroupChannel *c) { return recorder()->isRecording(c); });
        };
        QTRY_VERIFY_WITH_TIMEOUT(allRecord({stays, toggled, deleted}), 20000);
        const QString staysFile = Service::getLocalRecordFileInfosMng()->openFileInfo(stays).filePath;

        // A file that never got a frame goes with its row: each round waits
        // until the file holds frames (and so no two files of the channel
        // begin in the same second).
        const qint64 toggledId = toggled->ID;
        QTRY_VERIFY_WITH_TIMEOUT(holdsFrames(toggled), 10000);
        for (int round = 0; round < 4; ++round) {
            QVERIFY(setRecordCheck(pathOf(QStringLiteral("c2")), Qt::Unchecked));
            QVERIFY(!toggled->recordStrategy);
            // Nothing asks the operator before its next tick: only the
            // schedule lock orders the untick before that tick. The span
            // moves the check across the tick's phase from round to round.
            QTest::qWait(LULocalRecordOperator::TickMs / 2 + 100 * round);
            QVERIFY(!recorder()->hasStream(toggled));
            QCOMPARE(rowsOf(toggledId).open, 0);
            QVERIFY(setRecordCheck(pathOf(QStringLiteral("c2")), Qt::Checked));
            QCOMPARE(toggled->recordStrategy, strategy);
            startRecords({toggled});
            QTRY_VERIFY_WITH_TIMEOUT(recorder()->isRecording(toggled), 15000);
            QTRY_VERIFY_WITH_TIMEOUT(holdsFrames(toggled), 10000);
        }
        QCOMPARE(rowsOf(toggledId).closed, 4);
        QCOMPARE(rowsOf(toggledId).open, 1);

        const qint64 deletedId = deleted->ID;
        QCOMPARE(groups->removeItem(indexOf(pathOf(QStringLiteral("c3")))), 0);
        QVERIFY(indexOf(pathOf(QStringLiteral("c3"))) == QModelIndex());
        QVERIFY(!strategy->channels.contains(deleted));
        QVERIFY(!recorder()->busyChannelIds().contains(deletedId));
        QCOMPARE(rowsOf(deletedId).open, 0);
        QVERIFY(rowsOf(deletedId).closed >= 1);

        // The others record on through the ticks after.
        QTest::qWait(3 * LULocalRecordOperator::TickMs);
        QVERIFY(allRecord({stays, toggled}));
        QCOMPARE(Service::getLocalRecordFileInfosMng()->openFileInfo(stays).filePath, staysFile);
        QCOMPARE(recorder()->busyChannelIds(), (QSet<qint64>{stays->ID, toggledId}));
    }
};

OCELLUS_TEST_MAIN(TstRecordPageRecording)

#include "tst_recordpagerecording.moc"
