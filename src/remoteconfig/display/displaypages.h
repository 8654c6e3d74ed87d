#pragma once

// Registers the display pages (live display, IP and analog channels,
// privacy zones, image control, regions of interest) with the window's page table.
namespace DisplayPages {
void registerAll();
}
