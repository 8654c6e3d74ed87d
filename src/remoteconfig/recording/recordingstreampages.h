#pragma once

// Registers the older recorders' sub-stream page with the window's page
// table.
namespace RecordingStreamPages {
void registerAll();
}
