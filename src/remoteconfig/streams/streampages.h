#pragma once

// Registers the stream, display and image pages with the window's page table.
namespace StreamPages {
void registerAll();
}
