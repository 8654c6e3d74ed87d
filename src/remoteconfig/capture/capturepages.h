#pragma once

// Registers the capture pages (snapshot settings and plan) with the
// window's page table.
namespace CapturePages {
void registerAll();
}
