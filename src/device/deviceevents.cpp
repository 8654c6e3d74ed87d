#include "deviceevents.h"

DeviceEvents *DeviceEvents::instance()
{
    // Made on first use; kept until the process ends.
    static auto *const s_instance = new DeviceEvents;
    return s_instance;
}
