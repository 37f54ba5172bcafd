#!/usr/bin/env bash
# Runs build/bench/load_responsiveness (see its source) on a large photo: LARGE_PHOTO if given,
# else a 100-megapixel 16-bit PNG of noise made in a scratch folder (600 MB, seconds to make),
# a file that takes long to read however the reader streams it.
#   bench/load_responsiveness.sh [LARGE_PHOTO [SMALL_PHOTO [RUNS]]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=$root/build/bench/load_responsiveness
[ -x "$program" ] || { echo "build first: cmake --build build --target load_responsiveness" >&2; exit 1; }
large=${1:-}
if [ -z "$large" ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    large=$work/noise-100mp-16bit.png
    python3 - "$large" <<'PY'
import os, struct, sys, zlib
width, height = 12000, 8300
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
with open(sys.argv[1], "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 16, 2, 0, 0, 0)))
    deflate = zlib.compressobj(1)
    band = b"".join(b"\0" + os.urandom(width * 6) for _ in range(100))
    data = b""
    for _ in range(height // 100):
        data += deflate.compress(band)
        if len(data) > 1 << 24:
            f.write(chunk(b"IDAT", data))
            data = b""
    f.write(chunk(b"IDAT", data + deflate.flush()) + chunk(b"IEND", b""))
PY
fi
"$program" "$large" "${@:2}"
