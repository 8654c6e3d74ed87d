#pragma once

// Registers the record pages (record parameters, schedules, the main,
// sub and mobile streams) with the window's page table.
namespace RecordPages {
void registerAll();
}
