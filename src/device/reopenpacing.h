#pragma once

#include "dodiv/pacing.h"

// The pauses between attempts to reopen a lost stream: those of the device
// connections, so that a wall comes back at the pace of its devices.
using ReopenPacing = dodiv::Pacing;
