#pragma once

#include "device/deviceviews.h"

#include <QByteArray>
#include <QList>

// The marks a status block (reports 610 and 614) puts on the live video of
// a device's channels.
namespace StatusMarkRules {

// Marks of channels 0 to channelCount - 1. block is as received (it may be
// shorter than a full status block); deviceKind is the device's kind.
QList<StatusMarks> marksFor(const QByteArray &block, int deviceKind, int channelCount);

} // namespace StatusMarkRules
