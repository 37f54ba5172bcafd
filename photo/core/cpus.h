// How many processors this process may run on (its CPU affinity: `taskset -c 0` gives 1), so a
// reader starts a second thread only where one can run beside it.
#pragma once

namespace velmora::photo {

int AvailableCpus(); // at least 1

} // namespace velmora::photo
