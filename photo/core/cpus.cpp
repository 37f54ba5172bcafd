/*
 * Counts the processors in the caller's affinity mask, or gives 1 when that fails.
 */
#include "core/cpus.h"

#include <sched.h>

namespace velmora::photo {

int AvailableCpus()
{
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    return sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
}

} // namespace velmora::photo
