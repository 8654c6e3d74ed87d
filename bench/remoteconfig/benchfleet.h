#pragma once

// What the remote configuration benches that compare a small and a large
// network recorder share: the emulated fleet with every device logged in,
// and the summary of the two recorders' figures.

#include "device/ludevice.h"
#include "support/devsim/devsimfixture.h"

#include <QJsonArray>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace BenchFleet {

using Devices = std::map<std::string, std::unique_ptr<LUDevice>>;

// The 16- and 128-channel network recorders, named "nvr16" and "nvr128".
inline const char *const RecorderPair[] = {"nvr16", "nvr128"};
QJsonArray recorderPair();

// Starts the fleet and logs in each device of `names`; empty, with the
// reason on stderr, when the fleet did not start or a device stayed offline.
Devices loggedInFleet(DevsimFixture *devsim, const QJsonArray &fleet,
                      const std::vector<std::string> &names);

// Prints the median, min and max of both recorders for `what` and their
// ratio; whether the large one stays within 2 x (8 x the small one).
bool reportPair(const char *what, const std::vector<double> &small,
                const std::vector<double> &large);

} // namespace BenchFleet
