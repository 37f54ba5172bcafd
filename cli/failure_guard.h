// The last line of velmora-cli's defence: whatever standard exception reaches main() becomes
// one line on standard error and exit status 1, never std::terminate and its core dump.
//
//   body returns 2                          -> 2, nothing written
//   body throws std::bad_alloc              -> "velmora-cli: Out of memory", 1
//   body throws std::runtime_error("disk")  -> "velmora-cli: disk", 1
//   body throws EOverflow                   -> "velmora-cli: Floating point overflow", 1
#pragma once

#include <cstdio>
#include <functional>

namespace velmora {

int RunGuarded(const std::function<int()> &body, std::FILE *errors = stderr);

} // namespace velmora
