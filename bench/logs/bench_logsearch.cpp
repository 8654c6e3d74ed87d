// Search time of the operation log with a million rows: one day, one user,
// all types, as the log page runs it; and one day, one type, every user.
#include "support/dbfixture.h"
#include "support/testhome.h"

#include "data/dbconnection.h"
#include "data/logtypecatalogue.h"
#include "data/lulogstruct.h"
#include "data/operationlogtable.h"
#include "data/systemlogtable.h"

#include <QCoreApplication>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

namespace {
// Fills a fresh client database with a million operation log rows, then times two searches over
// one day of them through OperationLogTable. Both benchmarks read the same rows and change none,
// so the table is filled once in main before any timing starts. Each passes a LogSearch to
// queryLogs, frees the returned entries and reports how many were found beside the time.
constexpr int Rows = 1000000;
constexpr int Days = 30;
constexpr int Users = 10;
const QDate firstDay(2024, 4, 1);

// Rows spread evenly over 30 days, 10 users, 4 groups of 4 devices of
// 4 channels; levels and types vary as a busy client writes them.
void fillDatabase()
{
    DbConnection db;
    QSqlQuery q(db);
    q.exec("INSERT INTO TDevice(ID, Name) VALUES(1, 'dvr')");
    for (int u = 1; u <= Users; ++u)
        q.exec(QStringLiteral("INSERT INTO TUser(ID, Name, Type, ParentUserID) VALUES(%1, "
                              "'user%1', %2, %3)")
                   .arg(u)
                   .arg(u == 1 ? 0 : 2)
                   .arg(u == 1 ? QStringLiteral("NULL") : QStringLiteral("1")));
    for (int g = 1; g <= 4; ++g) {
        q.exec(QStringLiteral("INSERT INTO TGroup(ID, Name) VALUES(%1, 'group%1')").arg(g));
        for (int d = 0; d < 4; ++d) {
            const int gd = g * 10 + d;
            q.exec(QStringLiteral("INSERT INTO TGroupDevice(ID, Name, DeviceID, GroupID) "
                                  "VALUES(%1, 'device%1', 1, %2)")
                       .arg(gd)
                       .arg(g));
            for (int c = 0; c < 4; ++c)
                q.exec(QStringLiteral("INSERT INTO TGroupChannel(ID, Name, GroupDeviceID) "
                                      "VALUES(%1, 'channel%1', %2)")
                           .arg(gd * 10 + c)
                           .arg(gd));
        }
    }
    // One transaction spans all the inserts; otherwise each of the million rows would be committed
    // on its own.
    db.beginTransaction();
    q.prepare("INSERT INTO TOperationLog(UserID, GroupID, GroupDeviceID, GroupChannelID, "
              "HappenTime, LogType, Content, Comment) VALUES(?, ?, ?, ?, ?, ?, ?, '')");
    const QDateTime start(firstDay, QTime(0, 0));
    for (int i = 0; i < Rows; ++i) {
        // The ids must match those inserted above, where a device is g * 10 + d and a channel gd *
        // 10 + c. For i = 21 this gives group 2, device 21 and channel 211.
        const int g = 1 + i % 4, gd = g * 10 + (i / 4) % 4, ch = gd * 10 + (i / 16) % 4;
        const bool channel = i % 3 == 0;
        // 7 and 10 share no factor, so every user gets each tenth row; user 4 gets those where i
        // ends in 9.
        q.addBindValue(1 + (i * 7) % Users);
        // Two rows in three belong to no channel and bind a typed null, stored as NULL, for all
        // three ids.
        q.addBindValue(channel ? QVariant(g) : QVariant(QMetaType(QMetaType::Int)));
        q.addBindValue(channel ? QVariant(gd) : QVariant(QMetaType(QMetaType::Int)));
        q.addBindValue(channel ? QVariant(ch) : QVariant(QMetaType(QMetaType::Int)));
        q.addBindValue(
            start.addSecs(qint64(i) * Days * 86400 / Rows).toString("yyyy-MM-dd hh:mm:ss"));
        q.addBindValue(channel ? 3 : 1);
        q.addBindValue(QString::number(channel ? 3 : 0));
        q.exec();
    }
    db.endTransaction();
    // BENCH_DROP_INDEX=1 measures the tables without their time index.
    if (qEnvironmentVariableIsSet("BENCH_DROP_INDEX"))
        q.exec("DROP INDEX IdxOperationLogTime");
}

void BM_SearchOneDayOneUser(benchmark::State &state)
{
    LogSearch search;
    search.userId = 4;
    search.type = OperationLogAllTypes;
    // Day 15 lies in the middle of the 30 filled days; about 3,333 of its rows are user 4's.
    search.from = QDateTime(firstDay.addDays(15), QTime(0, 0));
    search.to = QDateTime(firstDay.addDays(15), QTime(23, 59, 59));
    qsizetype found = 0;
    for (auto _ : state) {
        QList<LULogStruct *> logs = OperationLogTable().queryLogs(search);
        found = logs.size();
        // The caller owns the entries, so freeing them is part of the measured time.
        qDeleteAll(logs);
    }
    state.counters["rows"] = double(found);
}
BENCHMARK(BM_SearchOneDayOneUser)->Unit(benchmark::kMillisecond);

void BM_SearchOneDayAllUsers(benchmark::State &state)
{
    LogSearch search;
    search.viewer = LogViewer{1, true};
    // Type 3 is what fillDatabase gives the channel rows, a third of the day or about 11,111.
    search.type = 3;
    search.from = QDateTime(firstDay.addDays(15), QTime(0, 0));
    search.to = QDateTime(firstDay.addDays(15), QTime(23, 59, 59));
    qsizetype found = 0;
    for (auto _ : state) {
        QList<LULogStruct *> logs = OperationLogTable().queryLogs(search);
        found = logs.size();
        qDeleteAll(logs);
    }
    state.counters["rows"] = double(found);
}
BENCHMARK(BM_SearchOneDayAllUsers)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    TestHome home;
    QCoreApplication app(argc, argv);
    installClientDatabase();
    fillDatabase();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
