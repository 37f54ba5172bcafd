#!/usr/bin/env bash
# Times the window's photo load path (build/bench/photo_load_bench) against
# `vipsthumbnail -s 152x150` on the benchmark's photos: whole processes, median of RUNS runs,
# the two run in turn so a drifting machine affects both alike. Needs libvips-tools.
#   bench/compare_thumbnailers.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
command -v vipsthumbnail >/dev/null || apt-get install -y -qq --no-install-recommends libvips-tools >/dev/null
bash bench/make_photos.sh
bench=build/bench/photo_load_bench
[ -x "$bench" ] || cmake --build --preset dev --target photo_load_bench >/dev/null
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# measure FILE-OF-RESULTS COMMAND...: appends "seconds kilobytes" for one run
measure() {
    local results=$1
    shift
    /usr/bin/time -f "%e %M" -o "$out/one" "$@" >/dev/null 2>&1 || true
    cat "$out/one" >>"$results"
}

printf '%-28s %10s %10s %10s %10s %8s\n' photo "velmora s" "velmora MB" "vips s" "vips MB" "s ratio"
for photo in bench/photos/*.*; do
    : >"$out/a"
    : >"$out/b"
    for ((i = 0; i < runs; i++)); do
        measure "$out/a" "$bench" "$photo"
        measure "$out/b" vipsthumbnail -s 152x150 -o "$out/thumb.png" "$photo"
    done
    a_s=$(cut -d' ' -f1 "$out/a" | median)
    a_kb=$(cut -d' ' -f2 "$out/a" | median)
    b_s=$(cut -d' ' -f1 "$out/b" | median)
    b_kb=$(cut -d' ' -f2 "$out/b" | median)
    printf '%-28s %10s %10d %10s %10d %8.2f\n' "$(basename "$photo")" "$a_s" $((a_kb / 1024)) "$b_s" $((b_kb / 1024)) \
        "$(awk -v a="$a_s" -v b="$b_s" 'BEGIN {print (b > 0 ? a / b : 0)}')"
done
