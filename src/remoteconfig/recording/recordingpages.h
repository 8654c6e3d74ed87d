#pragma once

// Registers the record parameter, record schedule and analysis schedule
// pages with the window's page table.
namespace RecordingPages {
void registerAll();
}
