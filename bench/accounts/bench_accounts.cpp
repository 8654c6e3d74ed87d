// The user editor over a large installation: opened, stepped through its
// ten channel and device rights and saved as a new user, over 100 and over
// 1,000 devices of 16 channels; and a log backup file of 10,000 and of
// 100,000 entries read and shown. Target for both: the large case within
// 2 x (10 x the small one).
#include "installation.h"

#include "accounts/lurightlistwidget.h"
#include "accounts/widget_account_add.h"
#include "core/serviceslot.h"
#include "data/dataservices.h"
#include "data/dbconnection.h"
#include "data/logbackupfile.h"
#include "data/lulogsmodel.h"
#include "data/lulogstruct.h"
#include "data/luuser.h"
#include "data/luusersmodel.h"
#include "data/luusertable.h"

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Times two separate jobs through Google Benchmark. main keeps the models on its stack and hands
// them over through s_models, which must be set before the benchmarks run. The editor benchmark
// fills them, logs a super user in once and drives the dialog through its own fields and button,
// deleting the saved user after each pass. The backup benchmark needs neither, only a file that
// backupOf writes once per size.
BenchInstallation::Models *s_models = nullptr;

// A super user of the table logged in, with the users model over him.
void loginSuperUser()
{
    // The users model doubles as the mark of a finished login: the benchmark function is entered
    // at least once per size, and a second root must not be inserted.
    if (Service::getUsersModel())
        return;
    {
        DbConnection db;
        QSqlQuery q(db);
        // Type 0 is what spares this row when removeAddedUsers deletes.
        q.exec(QStringLiteral("INSERT INTO TUser(Name, Password, Type) VALUES('root', '', 0)"));
    }
    Service::setCurUser(LUUserTable().getUserByName(QStringLiteral("root")));
    ServiceSlot<LUUsersModel>::instance = new LUUsersModel(qApp);
}

void removeAddedUsers()
{
    DbConnection db;
    QSqlQuery q(db);
    q.exec(QStringLiteral("DELETE FROM TUser WHERE Type <> 0"));
    // The delete went to the table directly, so the model has to read it again.
    Service::getUsersModel()->reload();
}

void BM_EditorOpenStepSave(benchmark::State &state)
{
    const int devices = int(state.range(0));
    // The second figure grows with the first: 10 for 100 devices, 100 for 1,000.
    s_models->use({devices, devices / 10, {}});
    loginSuperUser();
    int saved = 0;
    for (auto _ : state) {
        auto editor = std::make_unique<Widget_Account_Add>(nullptr);
        for (int row = 0; row < 10; ++row)
            editor->rightList()->setCurrentRow(row);
        editor->nameEdit()->setText(QStringLiteral("user %1").arg(saved));
        editor->passwordEdit()->setText(QStringLiteral("secret1"));
        editor->confirmEdit()->setText(QStringLiteral("secret1"));
        editor->saveButton()->click();
        // Closing the editor is part of the measured time, and it is gone before the users are
        // reloaded.
        editor.reset();
        state.PauseTiming();
        ++saved;
        removeAddedUsers();
        state.ResumeTiming();
    }
    state.counters["channels"] = double(devices * BenchInstallation::Channels);
}
BENCHMARK(BM_EditorOpenStepSave)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

QString backupOf(int entries)
{
    const QString path = QDir::home().filePath(QStringLiteral("backup-%1.xml").arg(entries));
    // An existing file is taken as it stands, so repeated calls for one size skip the writing.
    if (QFile::exists(path))
        return path;
    std::vector<std::unique_ptr<LULogStruct>> logs;
    // Borrowed pointers: logs owns the entries and must outlive the write.
    QList<const LULogStruct *> view;
    for (int i = 0; i < entries; ++i) {
        auto log = std::make_unique<LULogStruct>();
        // Entry 3725 gives 08:02:05; the times repeat after 3,600 entries.
        log->happenTime = QStringLiteral("2026-12-14 08:%1:%2")
                              .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                              .arg(i % 60, 2, 10, QLatin1Char('0'));
        log->contentText = QStringLiteral("Start Preview");
        log->userName = QStringLiteral("operator %1").arg(i % 10);
        log->groupName = QStringLiteral("group %1").arg(i % 50);
        log->groupDeviceName = QStringLiteral("device %1").arg(i % 1000);
        log->groupChannelName = QStringLiteral("channel %1").arg(i % 16 + 1);
        view << log.get();
        logs.push_back(std::move(log));
    }
    LogBackupFile::write(path, view);
    return path;
}

void BM_ViewBackup(benchmark::State &state)
{
    const int entries = int(state.range(0));
    const QString path = backupOf(entries);
    LULogsModel model;
    for (auto _ : state) {
        LogBackupFile::Contents contents = LogBackupFile::read(path);
        model.setLogs(contents.logs);
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["rows"] = double(model.rowCount());
}
BENCHMARK(BM_ViewBackup)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    BenchInstallation::Models models;
    s_models = &models;
    return BenchInstallation::runBenchmarks(argc, argv, [] {
        // Made by loginSuperUser, not by Models, hence deleted separately.
        delete ServiceSlot<LUUsersModel>::instance;
        s_models->release();
    });
}
