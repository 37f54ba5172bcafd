#!/usr/bin/env bash
# Builds and runs the whole test suite: the core and the command line under ASan and UBSan,
# then cross-built for 64-bit ARM under qemu-user, then everything, window included, in the
# development build. Ends with ctest's summary.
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

cmake --preset dev -DVELMORA_WERROR=ON >/dev/null
cmake --build --preset dev -j "$jobs"
ctest --preset dev -j "$jobs"
