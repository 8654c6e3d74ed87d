#pragma once

// Registers the device pages (disks, serial PTZ, voice, device logs,
// the zero channel, the mobile recorder's own settings) with the window's
// page table.
namespace DevicePages {
void registerAll();
}
