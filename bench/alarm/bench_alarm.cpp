// An alarm strategy given to a whole large installation: n real devices of
// 16 channels each, all in one group. The group is ticked in the alarm
// configuration's tree (one row per channel written at the tick) and Save
// stores the strategy's three configurations, rewrites every assignment row
// and sets the sound masks. Target: over 1,000 devices at most twice ten
// times the time over 100.
#include "installation.h"

#include "data/dataservices.h"
#include "data/lualarmconfig.h"
#include "data/lualarmconfigmodelmng.h"
#include "data/lualarmconfigstrategy.h"
#include "data/lugroupsmodel.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

BenchInstallation::Models s_models;

void BM_TickRootAndSave(benchmark::State &state)
{
    s_models.use({int(state.range(0)), 1, {}});
    LUAlarmConfigModelMng *manager = Service::getAlarmConfigModelMng();
    LUGroupsModel *groups = Service::getGroupsModel();
    manager->fillStrategyList();
    const QList<LUAlarmConfig *> records = manager->strategyConfigs(0);
    std::vector<std::unique_ptr<LUAlarmConfig>> edited;
    QList<const LUAlarmConfig *> values;
    for (const LUAlarmConfig *record : records) {
        edited.push_back(std::make_unique<LUAlarmConfig>());
        edited.back()->copyValuesFrom(*record);
        edited.back()->TriggerSound = record->AlarmType == LUAlarmConfig::Motion;
        values.append(edited.back().get());
    }
    groups->setAlarmStrategy(manager->strategies().first()->ID);
    const QModelIndex root = groups->index(0, 0);
    for (auto _ : state) {
        if (!groups->setData(root, 2, LUGroupsModel::AlarmStrategyCheckRole) ||
            !manager->saveConfigs(records, values))
            state.SkipWithError("the tick or the save was refused");
        state.PauseTiming();
        groups->setData(root, 0, LUGroupsModel::AlarmStrategyCheckRole);
        state.ResumeTiming();
    }
    state.counters["devices"] = double(state.range(0));
}
BENCHMARK(BM_TickRootAndSave)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return BenchInstallation::runBenchmarks(argc, argv, [] { s_models.release(); });
}
