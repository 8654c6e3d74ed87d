#pragma once

// Registers the analysis pages (the rule pages, the analysis schedule)
// with the window's page table.
namespace AnalysisPages {
void registerAll();
}
