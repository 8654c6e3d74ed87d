#pragma once

// Registers the network pages (addresses, services, e-mail, cloud
// storage, platforms) with the window's page table.
namespace NetworkPages {
void registerAll();
}
