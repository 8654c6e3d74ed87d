#pragma once

// Registers the alarm pages (motion, alarm inputs, alarm block and kit,
// lens shade) with the window's page table.
namespace AlarmPages {
void registerAll();
}
