#pragma once

#include <QString>

// The device pages and the first-run wizard as the demo shows them:
// "import" (the import page with the fleet in two groups), "devicepage"
// (the device page with a device selected) and "wizard0" to "wizard2" (the
// wizard's three steps).
bool showPageScene(const QString &scene);
