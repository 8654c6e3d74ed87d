#include "qluosadapter.h"

// A family whose player cannot place a picture by position reports nothing
// done.
int QLUosAdapter::getPosImage(PlayerInstance, int, int, int, int, int)
{
    return 0;
}
