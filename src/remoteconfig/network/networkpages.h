#pragma once

// Registers the network service pages (and the system id and 3G status
// pages that read the same way) with the window's page table.
namespace NetworkPages {
void registerAll();
}
