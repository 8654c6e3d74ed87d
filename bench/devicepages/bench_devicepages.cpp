// The import page and the device page built over a large installation: n
// real devices of 16 channels each, all in one group. Target: over 1,000
// devices a page takes at most twice ten times its time over 100, so it
// grows no worse than the number of devices and channels it shows.
#include "installation.h"

#include "devices/widget_devicemanagement.h"
#include "devices/widget_wizard_importgroup.h"

#include <QCoreApplication>
#include <QLayout>

#include <benchmark/benchmark.h>

namespace {

BenchInstallation::Models s_models;

template<typename Page>
void buildPage(benchmark::State &state)
{
    s_models.use({int(state.range(0)), 1, {}});
    for (auto _ : state) {
        auto *page = new Page;
        page->layout()->activate();
        state.PauseTiming();
        delete page;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["devices"] = double(state.range(0));
}

void BM_BuildImportPage(benchmark::State &state)
{
    buildPage<Widget_Wizard_ImportGroup>(state);
}
BENCHMARK(BM_BuildImportPage)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_BuildDevicePage(benchmark::State &state)
{
    buildPage<Widget_DeviceManagement>(state);
}
BENCHMARK(BM_BuildDevicePage)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return BenchInstallation::runBenchmarks(argc, argv, [] { s_models.release(); });
}
