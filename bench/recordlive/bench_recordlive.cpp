// The scheduled record engine under full load: N main streams (D1, 25 fps)
// of the emulator's recorders (16 channels each), every channel in one
// strategy that covers the whole week.
//
// 1. CPU: the client recording them (the operator's own thread, the
//    player's recorder, files under a temporary save root) against the same
//    client only receiving the same streams (opened as the operator opens
//    them, no window, no file), in interleaved pairs whose order alternates.
//    The emulator runs in its own process, so its cost is not counted.
// 2. Frames: with the device clocks shortly before midnight and the PC
//    clock stepped a minute on every 10 seconds (one-minute file
//    switches), the streams are recorded across several switches and the
//    midnight split, then the emulator holds its streams and the record
//    stops once the client took in what was under way. Every file is read back with the player's reader: frames in the
//    files against the frames the emulator says it sent, no gap or repeat
//    of the 40 ms frame times within or across files, the index rows' times
//    against the files' and each file's last frame in its day folder.
// 3. The longest hold of the schedule lock by one tick, while the streams
//    open, while they record, and while they switch files.
//
// A measure in which a stream did not play or record through it, a player
// dropped a frame or a thread's CPU could not be counted is no figure and
// runs again; after as many reruns as pairs the benchmark fails (exit 3).
//
// With a fifth argument 1, the CPU figure is measured instead with twice
// the channels, one half recording while the other only receives, each
// thread's CPU counted to its half (see halves()); no frame check then.
//
// Usage: bench_recordlive [seconds per side, default 10] [pairs, default 5]
//        [channels, default 64] [switch phase seconds, default 40]
//        [1: both sides at the same time]
//        (pairs 0: the frame check alone)

#include "benchrun.h"

#include "core/serviceslot.h"
#include "core/settings.h"
#include "data/luclock.h"
#include "data/lugroup.h"
#include "data/lugroupchannel.h"
#include "data/lugroupdevice.h"
#include "data/lulocalrecordstrategy.h"
#include "data/lulocalrecordstrategytime.h"
#include "data/lurecordschemodelmanager.h"
#include "device/devicefacade.h"
#include "device/ludevice.h"
#include "localrecord/enginerig.h"
#include "localrecord/filesearch.h"
#include "localrecord/lulocalrecordfileinfosmng.h"
#include "localrecord/lulocalrecordoperator.h"
#include "localrecord/lusavepathlist.h"
#include "support/dbfixture.h"
#include "support/testhome.h"

#include "rodede/media.h"
#include "rodede/rodede.h"
#include "rodede/rodedetest.h"
#include "testmedia/testmedia.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <vector>

using BenchRun::cpuSeconds;
using BenchRun::runFor;
using BenchRun::waitUntil;

namespace {

constexpr int ChannelsPerDevice = 16;
constexpr qint64 FrameUs = 40000;

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

QString deviceName(int d)
{
    return QStringLiteral("nvr%1").arg(d);
}

// The recorders of the emulator as the client holds them: logged in through
// the facade, each with a group device of 16 channels, every channel in the
// strategy "always".
class Installation
{
public:
    QString start(int channels)
    {
        const int deviceCount = (channels + ChannelsPerDevice - 1) / ChannelsPerDevice;
        QJsonArray more;
        const QJsonArray users{QJsonObject{{"name", "admin"}, {"password", FleetPassword}}};
        for (int d = 0; d < deviceCount; ++d)
            more.append(DevsimFixture::device(deviceName(d), QStringLiteral("nvr"), {}, {},
                                              {{"users", users}, {"channels", ChannelsPerDevice}}));
        if (const QString error = startFleet(&devsim, more); !error.isEmpty())
            return error;
        strategy = LURecordScheModelManager::instance()->newStrategy(QStringLiteral("always"));
        if (!strategy)
            return QStringLiteral("no strategy");
        auto *allWeek = new LULocalRecordStrategyTime;
        allWeek->weekDay = 0;
        allWeek->NomalRecord = QBitArray(48, true);
        if (!LURecordScheModelManager::instance()->replaceTimesOfStrategy(strategy->ID, {allWeek}))
            return QStringLiteral("no strategy times");
        for (int d = 0; d < deviceCount; ++d) {
            auto login = std::make_unique<FacadeLogin>(devsim.port(deviceName(d)));
            if (!login->online(30000))
                return QStringLiteral("%1 did not come online").arg(deviceName(d));
            auto device = std::make_unique<LUDevice>();
            device->ID = 1 + d;
            device->ChannelNum = ChannelsPerDevice;
            LUDeviceTestAccess::setSession(*device, login->session);
            device->setLoginState(LUDevice::Online);
            auto *node = new LUGroupDevice(deviceName(d), 10 + d, &group);
            node->setDevice(device.get());
            for (int n = 0; n < ChannelsPerDevice && this->channels.size() < channels; ++n) {
                auto *channel = new LUGroupChannel(QStringLiteral("ch%1").arg(n), quint16(n),
                                                   10 + d, quint16(n), node);
                channel->ID = 1000 + d * 100 + n;
                channel->realDevice = device.get();
                channel->IsChecked = true;
                channel->IsStart = true;
                channel->recordStrategy = strategy;
                node->channels().append(channel);
                this->channels.append(channel);
            }
            logins.push_back(std::move(login));
            devices.push_back(std::move(device));
        }
        {
            QMutexLocker locker(&LURecordScheModelManager::instance()->mutex);
            strategy->channels = this->channels;
        }
        return QString();
    }

    // Every device: one control command with the device's name added.
    bool toEveryDevice(QJsonObject request)
    {
        for (size_t d = 0; d < devices.size(); ++d) {
            request.insert(QStringLiteral("device"), deviceName(int(d)));
            if (!devsim.ok(request))
                return false;
        }
        return true;
    }

    void logout()
    {
        for (auto &device : devices)
            LUDeviceTestAccess::setSession(*device, nullptr);
        logins.clear();
    }

    int deviceOf(const LUGroupChannel *channel) const
    {
        return int(channel->ID - 1000) / 100;
    }

    DevsimFixture devsim;
    std::vector<std::unique_ptr<FacadeLogin>> logins;
    std::vector<std::unique_ptr<LUDevice>> devices;
    LUGroup group;
    QList<LUGroupChannel *> channels;
    LULocalRecordStrategy *strategy = nullptr;
};

qint64 streamTime(const LUGroupChannel *channel, PlayHandle *handle)
{
    return DevGetCurPlayedTime(channel->realDevice->getSession(), handle->playerInstance, 0, 0);
}

struct Side
{
    double cpu = 0;
    int streams = 0;
    BenchRun::Verdict verdict;
};

// Frames the players of the process refused because their input was full
// (their thread fell behind), over every instance alive.
quint64 playerRefused()
{
    quint64 refused = 0;
    for (RODedePort port = 1; port < (1 << 16); ++port) {
        rodede::InstanceStats stats;
        if (rodede::instanceStats(port, &stats))
            refused += stats.framesDropped;
    }
    return refused;
}

class Receivers
{
public:
    explicit Receivers(const QList<LUGroupChannel *> &channels) : m_channels(channels)
    {
        for (LUGroupChannel *channel : std::as_const(m_channels)) {
            const PreviewRequest request{channel->NO, 0, 0, 1, qintptr(&m_receiver), &m_receiver,
                                         3};
            const PreviewWindow noWindow{nullptr, 0, 0, 0};
            m_handles.push_back(
                DevStartPreview(channel->realDevice->getSession(), &request, &noWindow));
        }
    }
    ~Receivers()
    {
        for (qsizetype i = 0; i < m_channels.size(); ++i) {
            if (m_handles[size_t(i)])
                DevStopPreview(m_channels[i]->realDevice->getSession(), m_handles[size_t(i)]);
        }
        runFor(300);
    }
    // Streams that delivered a frame.
    int receiving() const
    {
        int n = 0;
        for (qsizetype i = 0; i < m_channels.size(); ++i)
            n += m_handles[size_t(i)] && streamTime(m_channels[i], m_handles[size_t(i)]) != 0;
        return n;
    }
    // Each stream's played time now, 0 where it has none.
    std::vector<qint64> times() const
    {
        std::vector<qint64> out;
        for (qsizetype i = 0; i < m_channels.size(); ++i)
            out.push_back(m_handles[size_t(i)] ? streamTime(m_channels[i], m_handles[size_t(i)])
                                               : 0);
        return out;
    }
    bool waitAll() const
    {
        const bool all = waitUntil([&] { return receiving() == m_channels.size(); }, 60000);
        runFor(1000);
        return all;
    }

private:
    QObject m_receiver;
    QList<LUGroupChannel *> m_channels;
    std::vector<PlayHandle *> m_handles;
};

// The streams opened as the operator opens them, without a file.
Side receiveOnly(Installation &site, double seconds)
{
    Side side;
    Receivers receivers(site.channels);
    receivers.waitAll();
    side.streams = receivers.receiving();
    const std::vector<qint64> times0 = receivers.times();
    const quint64 refused0 = playerRefused();
    const double cpu0 = cpuSeconds();
    runFor(int(seconds * 1000));
    side.cpu = cpuSeconds() - cpu0;
    side.verdict.refuseIf(playerRefused() != refused0, "a receiving player dropped frames");
    const std::vector<qint64> times1 = receivers.times();
    int through = 0;
    for (size_t i = 0; i < times0.size(); ++i)
        through += times0[i] > 0 && times1[i] - times0[i] >= qint64(seconds * 0.97e6);
    side.verdict.refuseIf(through < side.streams || side.streams < site.channels.size(),
                          "only " + std::to_string(through) + " of " +
                              std::to_string(site.channels.size()) +
                              " streams were received through the measure");
    return side;
}

struct RecordRun
{
    double cpu = 0;
    int recording = 0;
    qint64 openingLockNs = 0;
    qint64 recordingLockNs = 0;
    qint64 ticks = 0;
    BenchRun::Verdict verdict;
};

int recordingCount(const QList<LUGroupChannel *> &channels)
{
    LULocalRecordOperator *recorder = LULocalRecordOperator::instance();
    return int(std::count_if(channels.cbegin(), channels.cend(),
                             [&](LUGroupChannel *c) { return recorder->isRecording(c); }));
}

int picturesMade(const QList<LUGroupChannel *> &channels)
{
    LULocalRecordFileInfosMng *index = Service::getLocalRecordFileInfosMng();
    return int(std::count_if(channels.cbegin(), channels.cend(), [&](LUGroupChannel *c) {
        const LocalRecordFileEntry open = index->openFileInfo(c);
        return open.key != 0 &&
               QFileInfo::exists(FileSearch::snapshotPathOfRecord(open.filePath));
    }));
}

// Channels whose record file holds its first group of pictures: the file's
// header goes out with it, after the picture size was read from the
// stream's parameter sets, once per file.
int firstGroupsWritten(const QList<LUGroupChannel *> &channels)
{
    LULocalRecordFileInfosMng *index = Service::getLocalRecordFileInfosMng();
    return int(std::count_if(channels.cbegin(), channels.cend(), [&](LUGroupChannel *c) {
        const LocalRecordFileEntry open = index->openFileInfo(c);
        return open.key != 0 && QFileInfo(open.filePath).size() > 0;
    }));
}

// The files of a run and their rows are of no further use: the next run
// starts with an empty root and index.
void clearRecords(const QString &root)
{
    LULocalRecordFileInfosMng *index = Service::getLocalRecordFileInfosMng();
    for (const LocalRecordFileEntry &entry : index->fileInfos())
        index->removeFileInfo(entry);
    QDir(root).removeRecursively();
    QDir().mkpath(root);
}

RecordRun record(Installation &site, double seconds, const QString &root)
{
    LULocalRecordOperator *recorder = LULocalRecordOperator::instance();
    RecordRun run;
    recorder->measureTickLock(true);
    recorder->startWorker();
    waitUntil([&] { return recordingCount(site.channels) == site.channels.size(); }, 60000);
    run.openingLockNs = recorder->longestTickLockNs();
    // Each file's picture is made from its first key frame (a PNG of the
    // full picture), and its header goes out with the first group of
    // pictures, a key frame later: costs of the file's start, once per file,
    // not of recording.
    waitUntil([&] { return picturesMade(site.channels) == site.channels.size(); }, 30000);
    const bool started =
        waitUntil([&] { return firstGroupsWritten(site.channels) == site.channels.size(); }, 30000);
    run.verdict.refuseIf(!started,
                         "a record file's first group was not written before the measure");
    runFor(1000);
    run.recording = recordingCount(site.channels);
    recorder->measureTickLock(true);
    const quint64 refused0 = playerRefused();
    const double cpu0 = cpuSeconds();
    runFor(int(seconds * 1000));
    run.cpu = cpuSeconds() - cpu0;
    run.verdict.refuseIf(playerRefused() != refused0, "a recording player dropped frames");
    const int still = recordingCount(site.channels);
    run.verdict.refuseIf(run.recording < site.channels.size() || still < run.recording,
                         "only " + std::to_string(std::min(run.recording, still)) + " of " +
                             std::to_string(site.channels.size()) +
                             " streams recorded through the measure");
    run.recordingLockNs = recorder->longestTickLockNs();
    run.ticks = recorder->measuredTicks();
    recorder->measureTickLock(false);
    recorder->stopWorker();
    clearRecords(root);
    return run;
}

// Both sides at once: one half of the channels records while the other
// half only receives, and each thread's CPU goes to its half. A machine that
// grows busier or quieter between two measures of 10 s moved the ratio of
// the pairs by 0.2 and more; here both halves meet the same machine. The
// player threads of each half are told apart by when they appear, the
// operator's thread is the record's, and what both halves share (the
// network threads, the GUI thread) is split evenly: the two halves take in
// the same streams.
struct HalvesRun
{
    double record = 0;
    double receive = 0;
    double shared = 0;
    int recording = 0;
    int receiving = 0;
    BenchRun::Verdict verdict;
    double ratio() const
    {
        return receive + shared > 0 ? (record + shared / 2) / (receive + shared / 2) : 0;
    }
};

HalvesRun halves(Installation &site, int recordHalf, double seconds, const QString &root)
{
    const qsizetype n = site.channels.size() / 2;
    const QList<LUGroupChannel *> recorded = site.channels.mid(recordHalf * n, n);
    const QList<LUGroupChannel *> received = site.channels.mid((1 - recordHalf) * n, n);
    {
        QMutexLocker locker(&LURecordScheModelManager::instance()->mutex);
        site.strategy->channels = recorded;
    }
    const auto players = [] {
        std::set<int> ids;
        for (const auto &[tid, thread] : BenchRun::threadCpu()) {
            if (thread.name == "rodede-live")
                ids.insert(tid);
        }
        return ids;
    };
    const std::set<int> before = players();
    HalvesRun run;
    Receivers receivers(received);
    receivers.waitAll();
    std::set<int> receiveThreads;
    for (int tid : players())
        if (!before.count(tid))
            receiveThreads.insert(tid);

    LULocalRecordOperator *recorder = LULocalRecordOperator::instance();
    recorder->startWorker();
    waitUntil([&] { return recordingCount(recorded) == n; }, 60000);
    waitUntil([&] { return picturesMade(recorded) == n; }, 30000);
    const bool started = waitUntil([&] { return firstGroupsWritten(recorded) == n; }, 30000);
    runFor(1000);
    run.recording = recordingCount(recorded);
    run.receiving = receivers.receiving();
    const quint64 refused0 = playerRefused();
    BenchRun::CpuMeasure measure;
    measure.start();
    runFor(int(seconds * 1000));
    measure.stop();
    run.verdict.refuseIf(!started,
                         "a record file's first group was not written before the measure");
    run.verdict.refuseIf(playerRefused() != refused0, "a player dropped frames");
    run.verdict.refuseIf(recordingCount(recorded) < run.recording || run.recording < n ||
                             receivers.receiving() < run.receiving || run.receiving < n,
                         "a stream stopped within the measure");
    // A player or the recorder's thread that ended within the measure took
    // its CPU with it: the halves could not be told apart.
    for (int tid : measure.ended()) {
        const std::string &name = measure.atStart().at(tid).name;
        run.verdict.refuseIf(name == "rodede-live" || name == "localrecord",
                             "a " + name + " thread ended within the measure");
    }
    double halvesOwn = 0;
    for (const auto &[tid, thread] : measure.threads()) {
        const double used = thread.seconds; // from zero for a thread begun within
        if (receiveThreads.count(tid))
            run.receive += used;
        else if (before.count(tid) == 0 && thread.name == "rodede-live")
            run.record += used;
        else if (thread.name == "localrecord")
            run.record += used;
        else
            continue;
        halvesOwn += used;
    }
    // The rest, threads that ended within the measure among them.
    run.shared = measure.process() - halvesOwn;
    recorder->stopWorker();
    clearRecords(root);
    {
        QMutexLocker locker(&LURecordScheModelManager::instance()->mutex);
        site.strategy->channels = site.channels;
    }
    return run;
}

// One channel's frames as read back from its files, in index order.
struct ReadBack
{
    qint64 frames = 0;
    qint64 firstUs = 0;
    qint64 lastUs = 0;
    int files = 0;
    int gaps = 0;          // steps other than one frame time, within or across files
    int rowMismatches = 0; // index rows whose times are not the file's
    int openRows = 0;
    int outOfDay = 0; // files whose last frame is not in their day folder
    QSet<QString> days;
};

ReadBack readBack(qint64 channelId)
{
    ReadBack back;
    QList<LocalRecordFileEntry> rows; // in the order the files were started
    for (const LocalRecordFileEntry &entry : Service::getLocalRecordFileInfosMng()->fileInfos()) {
        if (entry.ChannelId == channelId)
            rows.append(entry);
    }
    qint64 previous = 0;
    for (const LocalRecordFileEntry &row : std::as_const(rows)) {
        ++back.files;
        back.openRows += !row.closed;
        auto reader = rodede::MediaReader::open(row.filePath.toStdString());
        if (!reader) {
            ++back.gaps;
            continue;
        }
        rodede::MediaPacket packet;
        qint64 fileFirst = 0;
        qint64 fileLast = 0;
        while (reader->next(&packet)) {
            if (!packet.isVideo())
                continue;
            if (previous && packet.timeUs - previous != FrameUs) {
                ++back.gaps;
                if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
                    std::printf("  channel %lld file %d (%s): step %lld us at %s, %s\n",
                                qlonglong(channelId), back.files,
                                qPrintable(QFileInfo(row.filePath).fileName()),
                                qlonglong(packet.timeUs - previous),
                                qPrintable(dateTimeFromMicroseconds(quint64(packet.timeUs))
                                               .toString(QStringLiteral("hh:mm:ss.zzz"))),
                                fileFirst ? "within the file" : "at its start");
            }
            previous = packet.timeUs;
            if (!fileFirst)
                fileFirst = packet.timeUs;
            fileLast = packet.timeUs;
            ++back.frames;
        }
        if (!back.firstUs)
            back.firstUs = fileFirst;
        back.lastUs = fileLast;
        if (row.StartTime != dateTimeFromMicroseconds(quint64(fileFirst)) ||
            row.EndTime != dateTimeFromMicroseconds(quint64(fileLast)))
            ++back.rowMismatches;
        const QString day = QFileInfo(row.filePath).dir().dirName();
        back.days.insert(day);
        if (dateTimeFromMicroseconds(quint64(fileLast)).date().toString(QStringLiteral("yyyyMMdd")) !=
            day)
            ++back.outOfDay;
    }
    return back;
}

// Records across one-minute switches and a midnight; false when a frame
// went missing anywhere.
bool framesAcrossSwitches(Installation &site, TestClock &clock, double seconds)
{
    LULocalRecordOperator *recorder = LULocalRecordOperator::instance();
    site.strategy->SwitchFileTime = 1;
    // Midnight comes a third of the way in.
    const QDateTime deviceStart =
        QDateTime(QDate(2024, 3, 10), QTime(0, 0)).addSecs(-qint64(seconds / 3) - 5);
    site.toEveryDevice({{"cmd", "clock"}, {"time", deviceStart.toString(Qt::ISODate)}});
    site.toEveryDevice({{"cmd", "liveSent"}, {"clear", true}});
    recorder->measureTickLock(true);
    recorder->startWorker();
    if (!waitUntil([&] { return recordingCount(site.channels) == site.channels.size(); }, 60000)) {
        std::printf("only %d of %lld channels recorded\n", recordingCount(site.channels),
                    qlonglong(site.channels.size()));
        recorder->stopWorker();
        return false;
    }
    recorder->measureTickLock(true);
    int switches = 0;
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(qint64(seconds * 1000));
    while (std::chrono::steady_clock::now() < end) {
        runFor(10000);
        clock.step(61); // every switch period is over at the next tick
        ++switches;
    }
    runFor(2000);
    const qint64 switchingLockNs = recorder->longestTickLockNs();
    const qint64 ticks = recorder->measuredTicks();
    recorder->measureTickLock(false);
    // No frame leaves the emulator from here on; the client takes in what
    // is under way, then every file is finished.
    site.toEveryDevice({{"cmd", "mediaFault"}, {"kind", "live"}, {"hold", true}});
    runFor(5000);
    const quint64 refused = playerRefused();
    recorder->stopWorker();
    site.toEveryDevice({{"cmd", "mediaClear"}});

    std::map<std::pair<int, int>, QJsonObject> sent;
    for (size_t d = 0; d < site.devices.size(); ++d) {
        const QJsonObject reply = site.devsim.command(
            {{"cmd", "liveSent"}, {"device", deviceName(int(d))}, {"clear", true}});
        for (const QJsonValue &stream : reply.value(QStringLiteral("streams")).toArray()) {
            const QJsonObject s = stream.toObject();
            if (s.value(QStringLiteral("stream")).toInt() == 0)
                sent[{int(d), s.value(QStringLiteral("channel")).toInt()}] = s;
        }
    }

    qint64 framesSent = 0, framesInFiles = 0, framesBefore = 0, skipped = 0, missing = 0;
    int files = 0, gaps = 0, rowMismatches = 0, openRows = 0, outOfDay = 0, twoDays = 0;
    int lastMatches = 0;
    for (const LUGroupChannel *channel : std::as_const(site.channels)) {
        const QJsonObject s = sent[{site.deviceOf(channel), int(channel->NO)}];
        const qint64 streamFrames = s.value(QStringLiteral("frames")).toInteger();
        const qint64 streamFirst = s.value(QStringLiteral("firstUs")).toInteger();
        const qint64 streamLast = s.value(QStringLiteral("lastUs")).toInteger();
        const ReadBack back = readBack(channel->ID);
        // The frames sent before the first file began (the stream opens a
        // tick before its record starts) are not the record's.
        const qint64 before = back.firstUs ? (back.firstUs - streamFirst) / FrameUs : 0;
        framesSent += streamFrames;
        framesBefore += before;
        framesInFiles += back.frames;
        skipped += s.value(QStringLiteral("skipped")).toInteger();
        missing += streamFrames - before - back.frames;
        lastMatches += back.lastUs == streamLast;
        if (back.lastUs != streamLast && qEnvironmentVariableIsSet("BENCH_VERBOSE"))
            std::printf("  channel %lld: last in files %s, last sent %s\n",
                        qlonglong(channel->ID),
                        qPrintable(dateTimeFromMicroseconds(quint64(back.lastUs))
                                       .toString(QStringLiteral("hh:mm:ss.zzz"))),
                        qPrintable(dateTimeFromMicroseconds(quint64(streamLast))
                                       .toString(QStringLiteral("hh:mm:ss.zzz"))));
        files += back.files;
        gaps += back.gaps;
        rowMismatches += back.rowMismatches;
        openRows += back.openRows;
        outOfDay += back.outOfDay;
        twoDays += back.days.size() == 2;
    }
    const int n = int(site.channels.size());
    std::printf("switch phase: %.0f s, %d PC clock steps of 61 s, midnight after %.0f s\n",
                seconds, switches, seconds / 3 + 5);
    std::printf("  files %d (%.1f per channel), channels with files in both days %d of %d\n",
                files, double(files) / n, twoDays, n);
    std::printf("  frames sent %lld, before the first file %lld, in files %lld, missing %lld, "
                "skipped by the emulator %lld\n",
                qlonglong(framesSent), qlonglong(framesBefore), qlonglong(framesInFiles),
                qlonglong(missing), qlonglong(skipped));
    std::printf("  gaps or repeats %d, last frame sent is the last in the files %d of %d, index "
                "rows off their file %d, open %d, files out of their day %d\n",
                gaps, lastMatches, n, rowMismatches, openRows, outOfDay);
    std::printf("  frames the players refused, their input full: %llu\n",
                (unsigned long long)refused);
    std::printf("  longest schedule-lock hold of a tick while switching: %.2f ms (%lld ticks)\n",
                ms(switchingLockNs), qlonglong(ticks));
    return missing == 0 && skipped == 0 && gaps == 0 && lastMatches == n && rowMismatches == 0 &&
           openRows == 0 && outOfDay == 0 && twoDays == n;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TestHome home;
    QApplication app(argc, argv);
    const BenchRun::Args args(argc, argv);
    const double seconds = args.number(1, 10.0);
    const int pairs = std::max(0, args.integer(2, 5));
    const int channels = std::clamp(args.integer(3, 64), 1, 128);
    const double switchSeconds = std::max(12.0, args.number(4, 40.0));
    const bool halvesMode = args.integer(5, 0) == 1;
    // Only warnings and worse: the record engine's debug lines would cost
    // what is measured.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    ClientDb::setUp();

    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/root/");
    QDir().mkpath(root);
    QSettings *settings = appSettings();
    settings->setValue(QStringLiteral("LocalRecordSaveMng/1/Filepath"), root);
    settings->setValue(QStringLiteral("LocalRecordSaveMng/1/flag"), 1);
    settings->setValue(QStringLiteral("LocalRecordSaveMng/size"), 1);
    if (LUSavePathList::instance()->currentSavePath() != root) {
        std::fprintf(stderr, "the save root is not %s\n", qPrintable(root));
        return 1;
    }
    TestClock clock;
    clock.set(QDateTime(QDate(2024, 3, 13), QTime(10, 0)), true);
    LUClock::setInstance(&clock);
    ServiceSlot<LULocalRecordFileInfosMng>::instance = new LULocalRecordFileInfosMng;

    // The loops the emulator sends, encoded here before it starts.
    BenchRun::useMediaCache();
    for (int c = 0; c < testmedia::ColourCount; ++c)
        testmedia::VideoLoop::ofColour(testmedia::Resolution::D1, c);
    Installation site;
    if (const QString error = site.start(halvesMode ? 2 * channels : channels); !error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    if (halvesMode) {
        std::printf("%d D1 main streams recorded and %d only received at the same time, of %zu "
                    "emulated recorders, save root %s\n",
                    channels, channels, site.devices.size(), qPrintable(root));
        std::printf("%4s %6s %9s %9s %9s %7s %9s %9s\n", "pair", "half", "record", "receive",
                    "shared", "ratio", "recording", "receiving");
        std::vector<double> ratios;
        int reruns = 0;
        for (int p = 0; p < pairs; ++p) {
            // The halves change sides from one measure to the next.
            const HalvesRun run = halves(site, p % 2, seconds, root);
            if (!run.verdict.ok()) {
                std::printf("%4d void: %s\n", p + 1, run.verdict.why().c_str());
                if (++reruns > pairs)
                    BenchRun::fail("measure " + std::to_string(p + 1) + " void after " +
                                   std::to_string(pairs) + " reruns: " + run.verdict.why());
                --p;
                continue;
            }
            ratios.push_back(run.ratio());
            std::printf("%4d %6s %8.3fs %8.3fs %8.3fs %7.3f %9d %9d\n", p + 1,
                        p % 2 ? "second" : "first", run.record, run.receive, run.shared,
                        ratios.back(), run.recording, run.receiving);
            std::fflush(stdout);
        }
        const BenchRun::Spread spread = BenchRun::spreadOf(ratios);
        std::printf("record / receive, at the same time: median %.3f min %.3f max %.3f over %zu "
                    "measures of %.0f s\n",
                    spread.median, spread.min, spread.max, ratios.size(), seconds);
        site.logout();
        LUClock::setInstance(nullptr);
        DevCleanup();
        return 0;
    }
    std::printf("%d D1 main streams of %zu emulated recorders, save root %s\n", channels,
                site.devices.size(), qPrintable(root));
    std::printf("%4s %9s %9s %6s %9s %9s %11s %11s %6s\n", "pair", "receive", "record", "ratio",
                "received", "recorded", "lock open", "lock rec", "ticks");
    std::vector<double> ratios;
    qint64 worstOpening = 0, worstRecording = 0;
    int reruns = 0;
    for (int p = 0; p < pairs; ++p) {
        // The order alternates, so that a machine getting busier or quieter
        // does not favour one side.
        Side receive;
        RecordRun run;
        if (p % 2 == 0) {
            receive = receiveOnly(site, seconds);
            run = record(site, seconds, root);
        } else {
            run = record(site, seconds, root);
            receive = receiveOnly(site, seconds);
        }
        // A stream that did not open or record leaves one side with less
        // work: no figure, the pair runs again.
        const std::string why = !receive.verdict.ok() ? receive.verdict.why() : run.verdict.why();
        if (!why.empty()) {
            std::printf("%4d void: %s\n", p + 1, why.c_str());
            if (++reruns > pairs)
                BenchRun::fail("pair " + std::to_string(p + 1) + " void after " +
                               std::to_string(pairs) + " reruns: " + why);
            --p;
            continue;
        }
        if (receive.cpu <= 0 || run.cpu <= 0)
            BenchRun::fail("pair " + std::to_string(p + 1) + ": a side's CPU was not counted");
        ratios.push_back(run.cpu / receive.cpu);
        worstOpening = std::max(worstOpening, run.openingLockNs);
        worstRecording = std::max(worstRecording, run.recordingLockNs);
        std::printf("%4d %8.2fs %8.2fs %6.3f %9d %9d %9.2fms %9.2fms %6lld\n", p + 1, receive.cpu,
                    run.cpu, ratios.back(), receive.streams, run.recording, ms(run.openingLockNs),
                    ms(run.recordingLockNs), qlonglong(run.ticks));
        std::fflush(stdout);
    }
    if (!ratios.empty()) {
        const BenchRun::Spread spread = BenchRun::spreadOf(ratios);
        std::printf("record / receive: median %.3f min %.3f max %.3f over %zu pairs of %.0f s\n",
                    spread.median, spread.min, spread.max, ratios.size(), seconds);
        std::printf("longest schedule-lock hold of a tick: opening %.2f ms, recording %.2f ms\n",
                    ms(worstOpening), ms(worstRecording));
    }
    const bool whole = framesAcrossSwitches(site, clock, switchSeconds);
    std::printf("frames across switches and midnight: %s\n", whole ? "all kept" : "LOST");
    std::fflush(stdout);

    site.logout();
    LUClock::setInstance(nullptr);
    DevCleanup();
    return whole ? 0 : 2;
}
