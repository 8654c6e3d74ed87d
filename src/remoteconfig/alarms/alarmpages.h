#pragma once

// Registers the alarm pages with the window's page table.
namespace AlarmPages {
void registerAll();
}
