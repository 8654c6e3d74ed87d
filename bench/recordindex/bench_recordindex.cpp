// The index of scheduled records at its full size: 30 days of 64 channels
// with 48 half-hour files a day (92,160 rows, every file present, empty).
// Measured: the load at start (index and the local playback tree built
// from it), and one day's search for 32 channels with the month's marks of
// each. Target for the search: 50 ms or less.
#include "support/dbfixture.h"
#include "support/testhome.h"

#include "core/settings.h"
#include "data/dbconnection.h"
#include "data/lugroup.h"
#include "data/lugroupdevice.h"
#include "localrecord/localrecordfileinfotable.h"
#include "localrecord/lulocalrecordfileinfosmng.h"
#include "localrecord/lusavepathlist.h"
#include "localrecord/lutreemodel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {
// FilesPerDay and the 1800 seconds used below belong together: 48 half hours fill a day exactly,
// the last file starting at 23:30. With more files QTime::addSecs() would wrap past midnight and
// repeat start times.
constexpr int Days = 30;
constexpr int Channels = 64;
constexpr int FilesPerDay = 48;
constexpr int SearchedChannels = 32;
const QDate FirstDay(2024, 3, 1);

// Must end with a slash, because the day folder's name is appended directly. main() sets it before
// fillIndex() builds any path.
QString s_root;

// Sixteen channels share one group device. Channel 17, file 3 on the first day gives
// 20240301/CH2-131073_5_101_1017_20240301013000.rf: 17 % 16 + 1 is 2, 100 + 17 / 16 is 101, and 3
// * 1800 seconds is 01:30. The ids must match those fillIndex() binds.
QString recordPath(const QDate &day, int channel, int file)
{
    const QDateTime start(day, QTime(0, 0).addSecs(file * 1800));
    return s_root + day.toString(QStringLiteral("yyyyMMdd")) +
           QStringLiteral("/CH%1-131073_5_%2_%3_%4.rf")
               .arg(channel % 16 + 1)
               .arg(100 + channel / 16)
               .arg(1000 + channel)
               .arg(start.toString(QStringLiteral("yyyyMMddhhmmss")));
}

// Writes a row and an empty file for each channel and half hour. The inserts share one
// transaction, since committing each of the 92,160 rows by itself would make the setup far slower.
void fillIndex()
{
    DbConnection db;
    QSqlQuery q(db);
    db.beginTransaction();
    q.prepare(QStringLiteral("INSERT INTO TLocalRecordFileInfo (GroupDevId, ChannelId, filePath, "
                             "SaveTime, StartTime, EndTime) VALUES (?, ?, ?, ?, ?, ?)"));
    for (int d = 0; d < Days; ++d) {
        const QDate day = FirstDay.addDays(d);
        // QFile does not create missing folders, so the day's folder has to exist before its files
        // are opened.
        QDir().mkpath(s_root + day.toString(QStringLiteral("yyyyMMdd")));
        for (int file = 0; file < FilesPerDay; ++file) {
            const QDateTime start(day, QTime(0, 0).addSecs(file * 1800));
            for (int c = 0; c < Channels; ++c) {
                const QString path = recordPath(day, c, file);
                // Opening for writing creates the file, and the temporary QFile closes it at the
                // end of the statement.
                QFile(path).open(QIODevice::WriteOnly);
                // Values are bound by position, so their order must follow the column list of the
                // INSERT.
                q.addBindValue(100 + c / 16);
                q.addBindValue(1000 + c);
                q.addBindValue(path);
                q.addBindValue(LocalRecordFileInfoTable::timeText(start));
                q.addBindValue(LocalRecordFileInfoTable::timeText(start));
                // Ends one second before the next file starts: file 0 runs from 00:00:00 to
                // 00:29:59, and file 47 ends at 23:59:59, still within its day.
                q.addBindValue(LocalRecordFileInfoTable::timeText(start.addSecs(1799)));
                q.exec();
            }
        }
    }
    db.endTransaction();
}

// The index alone: rows read, times parsed, files looked for.
void BM_LoadIndex(benchmark::State &state)
{
    for (auto _ : state) {
        // Constructing the index is the timed work; its destruction falls in the pause.
        auto *index = new LULocalRecordFileInfosMng;
        state.PauseTiming();
        delete index;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadIndex)->Unit(benchmark::kMillisecond);

// The index and the tree as the client builds them after login.
void BM_LoadAtStart(benchmark::State &state)
{
    int rows = 0;
    for (auto _ : state) {
        auto *index = new LULocalRecordFileInfosMng;
        // The slot is filled before the tree reloads and emptied before the index is deleted, so
        // it never points at a freed index.
        ServiceSlot<LULocalRecordFileInfosMng>::instance = index;
        LUTreeModel::instance()->reload();
        state.PauseTiming();
        rows = index->count();
        ServiceSlot<LULocalRecordFileInfosMng>::instance = nullptr;
        delete index;
        state.ResumeTiming();
    }
    // Taken from the last iteration, to be compared with the 92,160 rows that were inserted.
    state.counters["rows"] = rows;
}
BENCHMARK(BM_LoadAtStart)->Unit(benchmark::kMillisecond);

QList<LUGroupChannel *> treeChannels()
{
    QList<LUGroupChannel *> channels;
    for (LUGroup *root : LUTreeModel::instance()->roots()) {
        for (LUGroupDevice *device : root->groupDevices())
            channels += device->channels();
    }
    return channels;
}

// What choosing 32 channels and a day does: the month marks of each channel,
// then that day's files of each into its window.
void BM_DaySearch32(benchmark::State &state)
{
    // The index and tree are built once, ahead of the timed loop, so their load does not count
    // towards the search.
    auto *index = new LULocalRecordFileInfosMng;
    ServiceSlot<LULocalRecordFileInfosMng>::instance = index;
    LUTreeModel *tree = LUTreeModel::instance();
    tree->reload();
    // Taken after reload(), in tree order. mid() returns fewer than 32 if the tree has fewer,
    // which the channels counter then shows.
    const QList<LUGroupChannel *> channels = treeChannels().mid(0, SearchedChannels);
    for (LUGroupChannel *channel : channels)
        tree->addChosenChannel(channel);
    int day = 0;
    qint64 marks = 0;
    for (auto _ : state) {
        // Each iteration searches the next day and starts over after the thirtieth, so the time is
        // not that of a single day repeated.
        const QDate searched = FirstDay.addDays(day++ % Days);
        // Reset each time, so the counter reports the marks of one search and not a sum that grows
        // with the iterations.
        marks = 0;
        for (int w = 0; w < channels.size(); ++w) {
            marks += tree->recordDaysOfChannel(channels[w]).size();
            tree->loadChannelDay(channels[w], searched, w);
        }
        state.PauseTiming();
        // Empties the windows outside the timing, before the next day is loaded into them.
        tree->clearSlots();
        state.ResumeTiming();
    }
    state.counters["channels"] = double(channels.size());
    state.counters["marks"] = double(marks);
    ServiceSlot<LULocalRecordFileInfosMng>::instance = nullptr;
    delete index;
}
BENCHMARK(BM_DaySearch32)->Unit(benchmark::kMillisecond);
} // namespace

// The order matters: the save root and database are set up before fillIndex() uses them, and the
// index is filled before a benchmark loads it. The record files lie in a temporary folder that is
// removed when main() returns.
int main(int argc, char **argv)
{
    TestHome home;
    QApplication app(argc, argv);
    QTemporaryDir files;
    s_root = files.path() + QStringLiteral("/root/");
    ClientDb::setUp();
    QSettings *settings = appSettings();
    settings->setValue(QStringLiteral("LocalRecordSaveMng/1/Filepath"), s_root);
    settings->setValue(QStringLiteral("LocalRecordSaveMng/1/flag"), 1);
    settings->setValue(QStringLiteral("LocalRecordSaveMng/size"), 1);
    QDir().mkpath(s_root);
    LUSavePathList::instance();
    fillIndex();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
