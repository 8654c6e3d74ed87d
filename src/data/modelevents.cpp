#include "modelevents.h"

ModelEvents *ModelEvents::instance()
{
    // Made on first use; kept until the process ends.
    static auto *const s_instance = new ModelEvents;
    return s_instance;
}
