#pragma once

// Registers the maintenance and load-default pages with the window's page
// table.
namespace MaintenancePages {
void registerAll();
}
