#pragma once

class LUDevice;

// Runs the remote configuration dialog of the device modally and destroys
// it; the composition root installs it as the pages' opener
// (mediaui/remoteconfigopener.h). Its result means nothing to the caller:
// whatever was changed is on the device.
void runRemoteConfig(LUDevice *device);
