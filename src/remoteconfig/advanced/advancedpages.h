#pragma once

// Registers the advanced pages (firmware, automatic upgrade, factory
// defaults, events, maintenance) with the window's page table.
namespace AdvancedPages {
void registerAll();
}
