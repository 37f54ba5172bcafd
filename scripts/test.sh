#!/usr/bin/env bash
# Builds and runs the whole test suite: the core and the command line under ASan and UBSan,
# then cross-built for 64-bit ARM under qemu-user; the release build a packager makes must build
# without a warning; last, everything, window included, in the development build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
cmake --preset asan -DVELMORA_WERROR=ON >/dev/null
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

# The core and the command line built for 64-bit ARM and run under qemu-user: the same bytes there.
cmake --preset arm64 -DVELMORA_WERROR=ON >/dev/null
cmake --build --preset arm64 -j "$jobs"
ctest --preset arm64 -j "$jobs"

# The release build as packagers and the README build it (-O3 finds warnings -O2 does not):
# warnings are errors here too. A few minutes from scratch on two cores.
cmake --preset release -DVELMORA_WERROR=ON >/dev/null
cmake --build --preset release -j "$jobs"
echo "release build: no warnings"

# Last, everything, window included, in the development build: its summary ends the output.
cmake --preset dev -DVELMORA_WERROR=ON >/dev/null
cmake --build --preset dev -j "$jobs"
ctest --preset dev -j "$jobs"
