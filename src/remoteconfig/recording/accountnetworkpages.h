#pragma once

// Registers the device users page and the device network page with the
// window's page table.
namespace AccountNetworkPages {
void registerAll();
}
