// The local playback tree of record files: nodes that follow the index, and
// the slots of files per chosen channel that the playback windows play.

#include "core/languagetable.h"
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "localrecord/lulocalrecordfileinfosmng.h"
#include "localrecord/lutreemodel.h"
#include "support/dbfixture.h"
#include "support/groupsfixture.h"
#include "support/recordfixture.h"
#include "support/testhome.h"

#include <QAbstractItemModelTester>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace ClientDb;

namespace {

// Builds a finished entry in memory only. It reaches the index or the model when a test passes it
// on, and it is saved and started at the same moment.
LocalRecordFileEntry entryOf(qint64 groupDevice, qint64 channel, const QString &path,
                             const QDateTime &start, int seconds)
{
    LocalRecordFileEntry entry;
    entry.GroupDevId = groupDevice;
    entry.ChannelId = channel;
    entry.filePath = path;
    entry.SaveTime = start;
    entry.StartTime = start;
    entry.EndTime = start.addSecs(seconds);
    entry.closed = true;
    return entry;
}

// "group[device(channel,channel)]" of the tree.
QString treeText(const LUTreeModel *model)
{
    // Walks the three levels through the model's public interface, as a view would. A tree without
    // groups gives an empty string, while a group without devices still shows as "name[]", which
    // lets the tests tell the two apart.
    QStringList groups;
    for (int g = 0; g < model->rowCount(); ++g) {
        const QModelIndex group = model->index(g, 0);
        QStringList devices;
        for (int d = 0; d < model->rowCount(group); ++d) {
            const QModelIndex device = model->index(d, 0, group);
            QStringList channels;
            for (int c = 0; c < model->rowCount(device); ++c)
                channels << model->index(c, 0, device).data().toString();
            devices << device.data().toString() + '(' + channels.join(',') + ')';
        }
        groups << group.data().toString() + '[' + devices.join(',') + ']';
    }
    return groups.join(';');
}

} // namespace

// The tests share one tree model and, up to the last test, one index, and run in the order they
// are declared. Each uses device and channel ids of its own, so entries of an earlier test don't
// disturb it; the last one empties the table and installs a new index.
class TstRecordTree : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // All times of the tests are offsets from this moment, 9:00.
    QDateTime m_day{QDate(2024, 3, 10), QTime(9, 0)};

    QString file(const QString &name)
    {
        const QString path = m_dir.filePath(name);
        RecordFixture::touch(path);
        return path;
    }
    // Looks only at devices directly below the root groups and gives null when the channel has no
    // node. The tests call it after `reload()`, once the entries have their nodes, and check the
    // result before use.
    LUGroupChannel *channelNode(qint64 id) const
    {
        for (LUGroup *root : LUTreeModel::instance()->roots())
            for (LUGroupDevice *device : root->groupDevices())
                for (LUGroupChannel *channel : device->channels())
                    if (channel->ID == id)
                        return channel;
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        setUp();
        // The table is emptied before the index is created and the index is installed before the
        // model loads, so the first test starts with an empty tree.
        exec(QStringLiteral("DELETE FROM TLocalRecordFileInfo"));
        ServiceSlot<LULocalRecordFileInfosMng>::instance = new LULocalRecordFileInfosMng(this);
        LUTreeModel::instance()->reload();
    }

    void nodesFollowTheFiles()
    {
        LUTreeModel *model = LUTreeModel::instance();
        // Checks the model's consistency at every change signal from here on, so it has to exist
        // before the nodes are added and removed.
        QAbstractItemModelTester tester(model);
        // Devices gone from the configuration land under the deleted group.
        const LocalRecordFileEntry a = entryOf(5, 12, file("a.rf"), m_day, 60);
        // Channel 12 owns two files, `a` and `c`, and channel 13 only this one. That makes the
        // difference below between removing one file and removing a channel's last.
        const LocalRecordFileEntry b = entryOf(5, 13, file("b.rf"), m_day, 60);
        const LocalRecordFileEntry c = entryOf(5, 12, file("c.rf"), m_day.addSecs(60), 60);
        model->reload();
        QCOMPARE(treeText(model), QString());
        model->addRecordFile(a); // no group device: no node until a restart
        // The files are counted per channel even while the tree has no node for it.
        QVERIFY(model->hasRecordFiles(12));
        QCOMPARE(model->localPlaybackMark(12), 1);
        QCOMPARE(model->localPlaybackMark(13), 0);

        LULocalRecordFileInfosMng *index = Service::getLocalRecordFileInfosMng();
        // Copies only the ids, the path and the save time. The start and end times stay unset, and
        // the rows must get their nodes all the same.
        for (const LocalRecordFileEntry &e : {a, b, c}) {
            LocalRecordFileEntry info;
            info.GroupDevId = e.GroupDevId;
            info.ChannelId = e.ChannelId;
            info.filePath = e.filePath;
            info.SaveTime = e.SaveTime;
            QVERIFY(index->addFileInfo(info));
        }
        model->reload();
        // The expected names are built from the language table with the ids filled in, so the test
        // doesn't depend on the wording of a language.
        const QString device = languageText(541).arg(5);
        QCOMPARE(treeText(model), QStringLiteral("AlreadyDeletedGroup[%1(%2,%3)]")
                                      .arg(device, languageText(542).arg(12),
                                           languageText(542).arg(13)));
        // A file of another channel of the device leaves that channel alone.
        model->delRecordFile(entryOf(5, 14, QStringLiteral("/none.rf"), m_day, 1));
        // This was the only file of channel 13, so its node goes, while the device stays because
        // of channel 12.
        model->delRecordFile(b);
        QCOMPARE(treeText(model), QStringLiteral("AlreadyDeletedGroup[%1(%2)]")
                                      .arg(device, languageText(542).arg(12)));
        model->delRecordFile(a);
        // File `c` still holds the channel. File `a` was added twice, directly and then through
        // the index, yet one removal for each of the two files empties the channel: the reload
        // counts afresh and doesn't add to the old number.
        QVERIFY(model->hasRecordFiles(12));
        model->delRecordFile(c);
        QVERIFY(!model->hasRecordFiles(12));
        // The last channel takes its device along; the group stays.
        QCOMPARE(treeText(model), QStringLiteral("AlreadyDeletedGroup[]"));
    }

    void insertPlayFile_data()
    {
        QTest::addColumn<QList<int>>("starts"); // minutes, each file 10 minutes long
        QTest::addColumn<QList<int>>("lengths");
        // Expected start minutes of the list after all files were inserted, from first to last.
        QTest::addColumn<QList<int>>("order");
        QTest::newRow("in start order") << QList<int>{20, 0, 10} << QList<int>{10, 10, 10}
                                        << QList<int>{0, 10, 20};
        // The second file runs from minute 2 to 7, inside the first one's 0 to 10, so it adds
        // nothing to play.
        QTest::newRow("a file inside another is left out")
            << QList<int>{0, 2} << QList<int>{10, 5} << QList<int>{0};
        // The files run from 5 to 15 and from 5 to 25. The second reaches past the end of the
        // first, so it isn't inside it and both stay.
        QTest::newRow("equal starts keep their order")
            << QList<int>{5, 5} << QList<int>{10, 20} << QList<int>{5, 5};
    }

    void insertPlayFile()
    {
        QFETCH(QList<int>, starts);
        QFETCH(QList<int>, lengths);
        QFETCH(QList<int>, order);
        QList<LocalPlayFileItem> list;
        for (int i = 0; i < starts.size(); ++i) {
            const QDateTime start = m_day.addSecs(starts[i] * 60);
            // Every file goes into the list that the earlier calls built, so the row's order of
            // `starts` is the order of insertion. The path is just the index, as no file is
            // opened.
            LUTreeModel::insertPlayFile(list, {QString::number(i), start,
                                               start.addSecs(lengths[i] * 60)});
        }
        QList<int> got;
        for (const LocalPlayFileItem &item : list)
            got << int(m_day.secsTo(item.startTime) / 60);
        QCOMPARE(got, order);
    }

    void slotsBelongToChannels()
    {
        LUTreeModel *model = LUTreeModel::instance();
        LULocalRecordFileInfosMng *index = Service::getLocalRecordFileInfosMng();
        for (qint64 channel : {21, 22, 23}) {
            LocalRecordFileEntry info;
            info.GroupDevId = 6;
            info.ChannelId = channel;
            info.filePath = file(QStringLiteral("ch%1.rf").arg(channel));
            // All three files cover the same ten minutes, so only the path tells whose files a
            // window got.
            info.SaveTime = info.StartTime = m_day;
            info.EndTime = m_day.addSecs(600);
            info.closed = true;
            QVERIFY(index->addFileInfo(info));
        }
        model->reload();
        LUGroupChannel *first = channelNode(21);
        LUGroupChannel *second = channelNode(22);
        LUGroupChannel *third = channelNode(23);
        QVERIFY(first && second && third);
        QVERIFY(model->addChosenChannel(first));
        QVERIFY(model->addChosenChannel(second));
        // Loads the files of the channels chosen so far, the first in window 0 and the second in
        // window 1.
        model->loadDay(m_day.date());
        QCOMPARE(model->filesOfWindow(1)->first().filePath, m_dir.filePath("ch22.rf"));
        // The first channel leaves window 0; one chosen later gets a slot of
        // its own instead of the second channel's.
        QVERIFY(model->removeChannelFromWindow(0, first));
        QVERIFY(model->addChosenChannel(third));
        // The third channel was chosen after the day had been loaded, so its files are loaded
        // separately. Window 1 must keep the second channel's files meanwhile.
        model->loadChannelDay(third, m_day.date(), 0);
        QCOMPARE(model->filesOfWindow(0)->first().filePath, m_dir.filePath("ch23.rf"));
        QCOMPARE(model->filesOfWindow(1)->first().filePath, m_dir.filePath("ch22.rf"));
        // The file of channel 21 no longer counts, since its channel has left the window; only
        // ch22.rf is found.
        QCOMPARE(model->countOpenedFiles({m_dir.filePath("ch22.rf"), m_dir.filePath("ch21.rf")}), 1);

        // 32 is out of range both as a window and as a slot. Both calls must be ignored: window 2,
        // which never had a slot here, stays at -1, and a lookup of window 32 gives -1 or null and
        // doesn't read past the end.
        model->setWindowSlot(32, 0);
        model->setWindowSlot(2, 32);
        QCOMPARE(model->slotOfWindow(32), -1);
        QCOMPARE(model->slotOfWindow(2), -1);
        QCOMPARE(model->filesOfWindow(32), nullptr);
        model->recomputeDayRange();
        // The files of the two channels still chosen both run from 9:00 to 9:10, so the range of
        // the day is exactly that span.
        QCOMPARE(model->dayStart, QTime(9, 0));
        QCOMPARE(model->dayEnd, QTime(9, 10));
        int count = 0;
        // The caller owns the returned array, and the array form of unique_ptr releases it with
        // delete[] even when a check below leaves the function early.
        std::unique_ptr<LocalPlayFileBlock[]> blocks(
            LUTreeModel::fileBlocksOfSlot(model->slotOfChannel(second), &count));
        QCOMPARE(count, 1);
        QCOMPARE(QString::fromUtf8(blocks[0].path), m_dir.filePath("ch22.rf"));
        // Block times are in microseconds: ten minutes are 600 seconds, or 600,000,000.
        QCOMPARE(blocks[0].endUs - blocks[0].startUs, qint64(600) * 1000000);
    }

    // The index holds files in the order they were written; a device's
    // channels are listed by their number all the same, whether the tree
    // is loaded at start or grows with the recording.
    void channelsListedByNumber()
    {
        // The configuration is written first and the models are started after it, so they load the
        // group, the device and its four channels.
        GroupsFixture::reset();
        GroupsFixture::login(0);
        const qint64 device =
            GroupsFixture::addDevice(QStringLiteral("D"), QStringLiteral("127.0.0.1"), 9000, 4);
        const qint64 group = GroupsFixture::addGroup(QStringLiteral("G"), 0);
        const qint64 node = GroupsFixture::addGroupDevice(group, device, QStringLiteral("D"), 0);
        QList<qint64> channels;
        for (int no = 0; no < 4; ++no)
            channels << GroupsFixture::addChannel(node, QStringLiteral("c%1").arg(no + 1), no, no);
        GroupsFixture::startModels();
        // A failed check returns from the function at once, and the guard still stops the models
        // then. The model tester is declared later, so it is destroyed before the guard runs.
        const auto stop = qScopeGuard([] { GroupsFixture::stopModels(); });
        exec(QStringLiteral("DELETE FROM TLocalRecordFileInfo"));
        auto *index = new LULocalRecordFileInfosMng(this);
        ServiceSlot<LULocalRecordFileInfosMng>::instance = index;
        LUTreeModel *model = LUTreeModel::instance();
        QAbstractItemModelTester tester(model);

        // Both the order of insertion and the times run against the channel numbers: number 2
        // starts one minute after 9:00, number 1 after two and number 0 after three. A tree sorted
        // by either would read c3,c2,c1.
        for (int no : {2, 1, 0}) {
            LocalRecordFileEntry info;
            info.GroupDevId = node;
            info.ChannelId = channels[no];
            info.filePath = file(QStringLiteral("order%1.rf").arg(no));
            info.SaveTime = info.StartTime = m_day.addSecs(60 * (3 - no));
            info.EndTime = info.StartTime.addSecs(60);
            info.closed = true;
            QVERIFY(index->addFileInfo(info));
        }
        model->reload();
        // Channel c4 is configured but has no file yet, so it isn't listed.
        QCOMPARE(treeText(model), QStringLiteral("G[D(c1,c2,c3)]"));
        // A channel that starts recording later finds its place.
        model->addRecordFile(entryOf(node, channels[3], file("order3.rf"), m_day, 60));
        // Removes the only file of c2 and with it the node. The file added next must bring the
        // node back between c1 and c3, where appending it at the end would be wrong.
        model->delRecordFile(entryOf(node, channels[1], m_dir.filePath("order1.rf"), m_day, 60));
        model->addRecordFile(entryOf(node, channels[1], file("order1b.rf"), m_day, 60));
        QCOMPARE(treeText(model), QStringLiteral("G[D(c1,c2,c3,c4)]"));
    }
};

OCELLUS_TEST_MAIN(TstRecordTree)
#include "tst_recordtree.moc"
