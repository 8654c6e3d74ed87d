/*
 * Prepares the client state that local playback tests run on: an emptied record index, a logged-in
 * user, a loaded channel tree and real record files. setUp() has to come first, since index rows,
 * tree lookups and rights rows all go through the services it puts in place. GrowingRecord drives
 * a live player instance that writes generated frames to disk, and addRecord() wraps it to make a
 * finished file plus its index row. Waiting goes through waitFor(), which keeps the event loop
 * running while it polls.
 */
#include "localplayfixture.h"

#include "data/dataservices.h"
#include "data/luchannelright.h"
#include "data/lucuruserright.h"
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "data/luuser.h"
#include "localrecord/filesearch.h"
#include "localrecord/lulocalrecordfileinfosmng.h"
#include "localrecord/lutreemodel.h"
#include "rodede/rodede.h"
#include "rodede/rodedetest.h"
#include "support/dbfixture.h"
#include "testmedia/testmedia.h"
#include "widgets/model_msghelper.h"
#include "widgets/widget_popup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <thread>

namespace LocalPlayFixture {

struct GrowingRecord::Stream
{
    testmedia::StreamReplayer replayer;
};

// A failure at either library call leaves m_port at 0, so started() is false and feedFrames() and
// stop() return false without touching the stream.
GrowingRecord::GrowingRecord(const QString &path, const QDateTime &start,
                             std::shared_ptr<const testmedia::VideoLoop> loop)
    : m_path(path.toUtf8())
{
    RODedeInitPlayLib(0, 0, 0);
    const RODedePort port = RODedeCreatePlayInstance(RODEDE_KIND_LIVE);
    if (!port)
        return;
    RODedeLocalRecordBlock block{};
    // Points into m_path's own buffer, which stays unchanged for the object's whole life, instead
    // of into a temporary.
    block.recordPath = m_path.constData();
    if (RODedeStartlocalrecordFile(port, &block) != RODEDE_OK) {
        RODedeDestroyPlayInstance(port);
        return;
    }
    // Set only once recording runs: a non-zero port means there is an instance that stop() must
    // still finish and destroy.
    m_port = port;
    if (!loop)
        loop = testmedia::VideoLoop::get(testmedia::Resolution::CIF, 1);
    m_stream.reset(new Stream{
        testmedia::StreamReplayer(std::move(loop), qint64(dateTimeToMicroseconds(start)))});
}

GrowingRecord::~GrowingRecord()
{
    stop();
}

bool GrowingRecord::feedFrames(int frames)
{
    if (!m_port)
        return false;
    const RODedePort port = m_port;
    for (int i = 0; i < frames; ++i) {
        const std::vector<uint8_t> frame = m_stream->replayer.next();
        int result;
        // Offers the same frame up to 2000 times, 2 ms apart, so roughly four seconds pass before
        // a recorder that stays full makes the feed fail.
        int tries = 0;
        while ((result = RODedeInputNetFrame(port, frame.data(), int(frame.size()))) ==
                   RODEDE_E_FULL &&
               ++tries < 2000)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (result != RODEDE_OK)
            return false;
    }
    // A frame refused as "full" counts as come in and dropped; it was
    // offered again above.
    rodede::InstanceStats stats;
    // With 26 frames of which 3 were first refused, framesIn is 29 and the wait ends at 26 handled
    // plus 3 dropped.
    return waitFor(
        [&] {
            return rodede::instanceStats(port, &stats) &&
                   stats.framesHandled + stats.framesDropped >= stats.framesIn;
        },
        10000);
}

bool GrowingRecord::stop()
{
    if (!m_port)
        return false;
    const RODedePort port = m_port;
    // Cleared before the calls below, so the destructor's stop() after an explicit one does
    // nothing, even when closing the file failed.
    m_port = 0;
    int64_t first = 0;
    int64_t last = 0;
    const bool ok = RODedeStoplocalrecord(port, &first, &last) == RODEDE_OK;
    // Destroyed whatever the stop returned; the result is only passed on to the caller.
    RODedeDestroyPlayInstance(port);
    return ok;
}

void setUp(QObject *owner)
{
    ClientDb::setUp();
    ClientDb::exec(QStringLiteral("DELETE FROM TLocalRecordFileInfo"));
    ServiceSlot<LULocalRecordFileInfosMng>::instance = new LULocalRecordFileInfosMng(owner);
    ServiceSlot<Model_MsgHelper>::instance = new Model_MsgHelper(owner);
    loginSuper();
    // Comes last, so the tree loads after the index table was emptied and the user was set.
    LUTreeModel::instance()->reload();
}

void addIndexRow(qint64 groupDevice, qint64 channel, const QString &path, const QDateTime &start,
                 const QDateTime &end, bool closed)
{
    LocalRecordFileEntry info;
    info.GroupDevId = groupDevice;
    info.ChannelId = channel;
    info.filePath = path;
    info.SaveTime = info.StartTime = start;
    info.EndTime = end;
    info.closed = closed;
    // On failure QVERIFY marks the running test as failed and leaves only this helper; the caller
    // carries on.
    QVERIFY(Service::getLocalRecordFileInfosMng()->addFileInfo(info));
}

// For 10 seconds it feeds 251 frames; at 25 a second the last lies 250 x 40 ms = 10 s after the
// start, matching the end time in the row.
bool addRecord(qint64 groupDevice, qint64 channel, const QString &path, const QDateTime &start,
               int seconds)
{
    // Written through the growing record, whose wait counts refused frames:
    // a wait for handled frames alone lasts its whole timeout whenever the
    // loaded machine made the recorder refuse one.
    GrowingRecord record(path, start);
    // One frame more than the seconds, so that the last one lies at the end.
    if (!record.feedFrames(seconds * 25 + 1) || !record.stop())
        return false;
    // Reached only after stop() succeeded, so the row's default closed state is true of the file.
    addIndexRow(groupDevice, channel, path, start, start.addSecs(seconds));
    return true;
}

LUGroupChannel *channelNode(qint64 id)
{
    for (LUGroup *root : LUTreeModel::instance()->roots())
        for (LUGroupDevice *device : root->groupDevices())
            for (LUGroupChannel *channel : device->channels())
                if (channel->ID == id)
                    return channel;
    return nullptr;
}

void choose(const QList<qint64> &channels)
{
    // The ids should be in the loaded tree: for an unknown one channelNode() gives null, which is
    // handed on as it is.
    for (qint64 id : channels)
        LUTreeModel::instance()->addChosenChannel(channelNode(id));
}

QStringList takeToasts()
{
    QStringList texts;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *popup = qobject_cast<Widget_Popup *>(w);
        // Skipping hidden popups also keeps a toast from being reported twice, because
        // deleteLater() leaves it among the top-level widgets until the event loop deletes it.
        if (!popup || !popup->isVisible())
            continue;
        texts << (popup->textLabel() ? popup->textLabel()->text() : popup->path());
        popup->hide();
        popup->deleteLater();
    }
    return texts;
}

void loginSuper()
{
    auto *user = new LUUser;
    user->ID = 1;
    user->Name = QStringLiteral("super");
    user->Type = LUUser::SuperUser;
    Service::setCurUser(user);
}

void loginOperator(const QList<qint64> &allowed, const QList<qint64> &denied, bool capture,
                   bool record)
{
    auto *user = new LUUser;
    user->ID = 99;
    user->Name = QStringLiteral("op");
    user->Type = LUUser::Operator;
    Service::setCurUser(user);
    LUCurUserRight *rights = Service::getCurUserRight();
    auto addRow = [rights](qint64 id, bool play, bool capture, bool record) {
        auto *right = new LUChannelRight;
        // Must equal the ID given to the user above, as the row names its user by this number.
        right->UserID = 99;
        right->GroupChannelID = id;
        right->LocalPlayBack = play;
        right->Capture = capture;
        right->Record = record;
        rights->channelRightList().append(right);
    };
    for (qint64 id : allowed)
        addRow(id, true, capture, record);
    for (qint64 id : denied)
        addRow(id, false, false, false);
}

bool waitFor(const std::function<bool()> &condition, int ms)
{
    // A loaded machine may take any time to reach the state: the time-out
    // is a guard against a hang, never shorter than a minute.
    const qint64 guardMs = std::max<qint64>(ms, 60000);
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds returns at once, and one
    // met during the last wait still counts.
    while (!condition()) {
        if (timer.elapsed() > guardMs)
            return false;
        QTest::qWait(10);
    }
    return true;
}

// Each character in "presses" needs one entry in "labels". In "fssf" the first s goes from x 2
// straight to 1/2, the second to 1/4, and f returns to 1/2, so no press stops at normal speed.
// Pause and single frame show an empty label, and the next press starts again at x 2 or 1/2.
void addSpeedRows()
{
    QTest::addColumn<QString>("presses");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("fast to x 16 and no further")
        << "fffff" << QStringList{"x 2", "x 4", "x 8", "x 16", "x 16"};
    QTest::newRow("slow to 1/16 and no further")
        << "sssss" << QStringList{"1/2", "1/4", "1/8", "1/16", "1/16"};
    QTest::newRow("across normal speed") << "fssf" << QStringList{"x 2", "1/2", "1/4", "1/2"};
    QTest::newRow("slow from x 2") << "fs" << QStringList{"x 2", "1/2"};
    QTest::newRow("fast from 1/2") << "sf" << QStringList{"1/2", "x 2"};
    QTest::newRow("fast from pause") << "pf" << QStringList{"", "x 2"};
    QTest::newRow("slow from pause") << "ps" << QStringList{"", "1/2"};
    QTest::newRow("slow from one frame") << "1s" << QStringList{"", "1/2"};
    QTest::newRow("fast from one frame") << "1f" << QStringList{"", "x 2"};
}

} // namespace LocalPlayFixture
