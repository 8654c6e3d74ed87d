/*
 * Works out how many logins fit under the process's soft descriptor limit, which is read afresh
 * from the system on each call, so a raised limit counts at once.
 */
#include "loginslots.h"

#include <algorithm>
#include <climits>
#include <sys/resource.h>

namespace LoginSlots {

namespace {

long softLimit(const rlimit &limit)
{
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > rlim_t(LONG_MAX))
        return -1;
    return long(limit.rlim_cur);
}

} // namespace

long raiseDescriptorLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return -1;
    if (limit.rlim_cur != limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    return softLimit(limit);
}

long descriptorLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return -1;
    return softLimit(limit);
}

int capacity()
{
    const long limit = descriptorLimit();
    if (limit < 0)
        return INT_MAX;
    // With a limit of 1024 this gives (1024 - 288) / 2 = 368; below 290 the quotient is 0 or less
    // and the clamp turns it into 1.
    const long logins = (limit - ReservedDescriptors) / DescriptorsPerLogin;
    return int(std::clamp(logins, 1L, long(INT_MAX)));
}

} // namespace LoginSlots
