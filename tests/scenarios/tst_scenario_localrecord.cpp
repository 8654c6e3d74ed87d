// Local records in the composed client: the super user makes a strategy
// "every day 0-24" for the Demo DVR's first three channels, saves it, ticks
// their rows in the running info and presses "Start Record". The Local
// Playback tree then lists the three channels with today's files, a search
// of the day plays them with moving pictures, and File Management finds
// the same files for the DVR.
#include "support/scenario/scenarioclient.h"

#include "data/dataservices.h"
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "data/lugroupsmodel.h"
#include "data/lulocalrecordstrategy.h"
#include "localplayback/filesearchwidget.h"
#include "localplayback/lupictureview.h"
#include "localplayback/widget_local_playback.h"
#include "localplayback/widget_local_playback_video.h"
#include "localrecord/lulocalrecordfileinfosmng.h"
#include "localrecord/lulocalrecordrunninginfomodel.h"
#include "localrecord/lutreemodel.h"
#include "localrecord/recscheduleboard.h"
#include "localrecord/widget_local_record_runninginfo.h"
#include "localrecord/widget_local_record_schedule.h"
#include "localrecord/widhet_local_record_scheandmng.h"
#include "mediaui/lutreeview.h"
#include "mainwindow/window_main.h"
#include "widgets/lucalendar.h"
#include "widgets/lutableview.h"
#include "widgets/tabpage.h"

#include <QCheckBox>
#include <QDate>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeView>

namespace {
constexpr int TimeoutMs = 30000;
const QStringList Channels{"Channel 1", "Channel 2", "Channel 3"};

// A mouse click on the row's check box, where the tree's delegate takes it.
void tickInTree(QTreeView *tree, const QModelIndex &index)
{
    QStyleOptionViewItem option;
    option.initFrom(tree->viewport());
    option.rect = tree->visualRect(index);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box =
        tree->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, tree);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
}

// The channels of the local playback tree with their files, by name.
QMap<QString, QStringList> filesInTree()
{
    QMap<QString, QStringList> found;
    for (LUGroup *root : LUTreeModel::instance()->roots())
        for (LUGroupDevice *device : root->groupDevices())
            for (LUGroupChannel *channel : device->channels())
                for (const LocalRecordFileEntry &file :
                     LUTreeModel::instance()->filesOfChannel(channel->ID))
                    found[device->Name + '/' + channel->Name] << file.filePath;
    return found;
}

// Every channel's newest file holds more than a second of frames, so that
// a search of the day has something to play in each window.
bool eachChannelHasFrames()
{
    const QMap<QString, QStringList> files = filesInTree();
    if (files.size() != Channels.size())
        return false;
    for (const QStringList &paths : files) {
        qint64 firstUs = 0;
        qint64 lastUs = 0;
        if (!LULocalRecordFileInfosMng::spanOfFile(paths.last(), &firstUs, &lastUs) ||
            lastUs - firstUs < 1200000)
            return false;
    }
    return true;
}
} // namespace

class TestScenarioLocalRecord : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup() { m_client.saveShotsIfFailed(); }
    void scheduleRecordsAndTheRecordsAreFound();
    void cleanupTestCase() { m_client.finish(); }

private:
    ScenarioClient m_client;
};

void TestScenarioLocalRecord::initTestCase()
{
    QVERIFY2(m_client.startFleet(), qPrintable(m_client.error()));
    QVERIFY2(m_client.start(), qPrintable(m_client.error()));
}

void TestScenarioLocalRecord::scheduleRecordsAndTheRecordsAreFound()
{
    QVERIFY(m_client.clickTile(Widget_ControlPanel::Tile::LocalRecordSchedule));
    QTRY_VERIFY(m_client.page(ViewType::LocalRecordSchedule));
    auto *page =
        qobject_cast<Widhet_Local_record_ScheAndMng *>(m_client.page(ViewType::LocalRecordSchedule));
    QVERIFY(page);

    // A new strategy recording every half hour of every day.
    QTest::mouseClick(page->scheduleButton(), Qt::LeftButton);
    Widget_local_record_schedule *schedule = page->schedulePage();
    QTRY_VERIFY(schedule->isVisible());
    QTest::mouseClick(schedule->newButton(), Qt::LeftButton);
    QVERIFY(schedule->strategyList()->currentItem());
    if (!schedule->everyDayBox()->isChecked())
        QTest::mouseClick(schedule->everyDayBox(), Qt::LeftButton, {},
                          QPoint(5, schedule->everyDayBox()->height() / 2));
    QVERIFY(schedule->everyDayBox()->isChecked());
    schedule->dayRows()[0]->setSlots(QBitArray(RecScheduleBoard::CellCount, true));
    QTest::mouseClick(schedule->saveButton(), Qt::LeftButton);
    LULocalRecordStrategy *strategy = Service::getGroupsModel()->selectedRecordStrategy();
    QVERIFY(strategy);

    // The DVR's first three channels under it.
    schedule->treeView()->expandAll();
    for (const QString &channel : Channels) {
        const QModelIndex row = ScenarioClient::rowAt(schedule->treeView(),
                                                      {"Demo", "Demo DVR", channel});
        QVERIFY2(row.isValid(), qPrintable(channel));
        tickInTree(schedule->treeView(), row);
        auto *node = static_cast<LUGroupChannel *>(Service::getGroupsModel()->itemFromIndex(row));
        QVERIFY2(node->recordStrategy == strategy, qPrintable(channel));
    }

    // Their rows ticked in the running info, and "Start Record".
    QTest::mouseClick(page->managementButton(), Qt::LeftButton);
    Widget_local_record_RunningInfo *info = page->managementFrame();
    QTRY_VERIFY(info->isVisible());
    LULocalRecordRunningInfoModel *rows = LULocalRecordRunningInfoModel::instance();
    QTRY_COMPARE(rows->rowCount(), Channels.size());
    for (int row = 0; row < rows->rowCount(); ++row) {
        const QRect cell = info->infoTable()->visualRect(rows->index(row, 0));
        QTest::mouseClick(info->infoTable()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          cell.center());
    }
    QTest::mouseClick(info->startButton(), Qt::LeftButton);

    // The local playback tree lists the channels and their files of today.
    QTRY_VERIFY_WITH_TIMEOUT(eachChannelHasFrames(), 3 * TimeoutMs);
    const QMap<QString, QStringList> recorded = filesInTree();
    QCOMPARE(recorded.keys(), QStringList({"Demo DVR/Channel 1", "Demo DVR/Channel 2",
                                           "Demo DVR/Channel 3"}));
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    QSet<QString> allFiles;
    for (const QStringList &paths : recorded)
        for (const QString &path : paths) {
            QCOMPARE(QFileInfo(path).absoluteDir().dirName(), today);
            allFiles.insert(QFileInfo(path).canonicalFilePath());
        }

    // A search of the day plays them, each picture moving.
    QVERIFY(m_client.clickTile(Widget_ControlPanel::Tile::LocalPlayback));
    QTRY_VERIFY(m_client.page(ViewType::LocalPlayback));
    auto *playback = qobject_cast<widget_local_playback *>(m_client.page(ViewType::LocalPlayback));
    QVERIFY(playback);
    playback->calendar()->setSelectedDate(QDate::currentDate());
    LUTreeModel *tree = LUTreeModel::instance();
    // Opened at once: an animated expansion takes no clicks while it runs.
    playback->tree()->expandAll();
    for (LUGroup *root : tree->roots())
        for (LUGroupDevice *device : root->groupDevices())
            for (LUGroupChannel *channel : device->channels())
            {
                // Ticked once the tree has laid its rows out for their names.
                const QModelIndex row = tree->channelIndex(channel);
                QTRY_VERIFY(playback->tree()->visualRect(row).width() >
                            playback->tree()->fontMetrics().horizontalAdvance(channel->Name));
                tickInTree(playback->tree(), row);
            }
    QCOMPARE(tree->chosenChannels().size(), Channels.size());
    playback->searchRecFilesByDay();
    playback->play();
    QTRY_VERIFY_WITH_TIMEOUT(playback->isPlaying(), TimeoutMs);
    for (Widget_local_Playback_Video *window : playback->windows().mid(0, Channels.size()))
        QVERIFY(ScenarioClient::pictureMoves(window, TimeoutMs));
    playback->stopAll();

    // File Management finds the same files for the DVR.
    VideoSearchWidget *videos = m_client.videoSearchFor({"Demo", "Demo DVR"});
    QVERIFY(videos);
    QTest::mouseClick(videos->searchButton(), Qt::LeftButton);
    QSet<QString> found;
    for (const QString &path : videos->view()->files())
        found.insert(QFileInfo(path).canonicalFilePath());
    QVERIFY2(found.contains(allFiles),
             qPrintable(QStringList(found.values()).join('\n') + "\n--\n" +
                        QStringList(allFiles.values()).join('\n')));
}

OCELLUS_SCENARIO_MAIN(TestScenarioLocalRecord)
#include "tst_scenario_localrecord.moc"
