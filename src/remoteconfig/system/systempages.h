#pragma once

// Registers the system pages (general settings, users, information,
// the system ID, the 3G state, record and channel states) with the
// window's page table.
namespace SystemPages {
void registerAll();
}
