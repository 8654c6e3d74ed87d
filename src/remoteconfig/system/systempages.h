#pragma once

// Registers the system pages that are built with the window's page table.
namespace SystemPages {
void registerAll();
}
