/*
 * Sets up a pair of emulated recorders for a bench and judges its timings. The fleet is started
 * first, then the named devices are logged in one after another, and the caller gets them keyed by
 * name. The two lists of timings are later reduced to medians, whose ratio decides the result.
 */
#include "benchfleet.h"

#include "benchrun.h"
#include "remoteconfig/remoteconfigfixture.h"

#include <cstdio>

namespace BenchFleet {

QJsonArray recorderPair()
{
    using RemoteConfigTest::fleetDevice;
    return {fleetDevice("nvr16", "nvr", {{"channels", 16}}),
            fleetDevice("nvr128", "nvr", {{"channels", 128}})};
}

Devices loggedInFleet(DevsimFixture *devsim, const QJsonArray &fleet,
                      const std::vector<std::string> &names)
{
    const QString error = RemoteConfigTest::startRemoteFleet(devsim, fleet);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return {};
    }
    Devices devices;
    for (const std::string &name : names) {
        auto device = loggedIn(*devsim, QString::fromStdString(name));
        // One device that stays offline voids the whole set: returning here also destroys those
        // already logged in.
        if (!device) {
            std::fprintf(stderr, "%s did not come online\n", name.c_str());
            return {};
        }
        devices[name] = std::move(device);
    }
    return devices;
}

bool reportPair(const char *what, const std::vector<double> &small,
                const std::vector<double> &large)
{
    const BenchRun::Spread s = BenchRun::spreadOf(small);
    const BenchRun::Spread l = BenchRun::spreadOf(large);
    const double ratio = s.median > 0 ? l.median / s.median : 0;
    std::printf("%s  16 channels median %7.2f ms (min %7.2f, max %7.2f)\n", what, s.median, s.min,
                s.max);
    std::printf("%s 128 channels median %7.2f ms (min %7.2f, max %7.2f)\n", what, l.median, l.min,
                l.max);
    std::printf("%s 128 / 16 = %.2f | target <= 16 (2 x 8 channels' worth)\n", what, ratio);
    // Medians of 3 ms and 45 ms give 15 and pass; 3 ms and 51 ms give 17 and fail.
    return ratio <= 16.0;
}

} // namespace BenchFleet
