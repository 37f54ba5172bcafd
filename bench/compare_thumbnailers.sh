#!/usr/bin/env bash
# Times velmora-cli --dpi (the window's exact load path, then the report) against
# `vipsthumbnail -s 152x150` on the benchmark's photos (bench/make_photos.sh): whole processes,
# median of RUNS runs each, the tools run in turn so that a drifting machine affects all alike.
# Each figure is wall seconds, CPU seconds (user + system: a speed-up bought with more cores
# shows as such) and peak MiB. Baseline JPEGs also get `djpeg -scale 1/8`, the decoder's own
# floor. The last row is a batch: 100 photos of 24 MP in one call; a second table sets it beside
# the same photos one after another. Prints Markdown tables.
#   bench/compare_thumbnailers.sh [--install] [--cli PATH] [--vs PATH] [RUNS] [PATTERN]
# --cli: the velmora-cli to time (build/velmora-cli); --vs: a second one (an older build) timed
# beside it, with its own columns and the ratio of the two; PATTERN: only photos whose name holds it.
#
# Needs: libvips-tools (vips, vipsthumbnail), libjpeg-turbo-progs (djpeg), netpbm (ppmtobmp),
# time (GNU /usr/bin/time), and the photograph in plasma-workspace-wallpapers (a 94 MB download).
# The photos take about 3.5 GB in bench/photos/ and some minutes to make, once.
# --install lets the script apt-get what is missing; without it, it says what is missing and stops.
set -euo pipefail
cd "$(dirname "$0")/.."
install=no
cli=build/velmora-cli
other=
while [[ ${1:-} == --* ]]; do
    case $1 in
    --install) install=yes; shift ;;
    --cli) cli=$2; shift 2 ;;
    --vs) other=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done
runs=${1:-5}
pattern=${2:-}

missing=()
have() { command -v "$1" >/dev/null 2>&1; }
have vips && have vipsthumbnail || missing+=(libvips-tools)
have djpeg || missing+=(libjpeg-turbo-progs)
have ppmtobmp || missing+=(netpbm)
[ -x /usr/bin/time ] || missing+=(time)
[ -f /usr/share/wallpapers/Path/contents/images/2560x1600.jpg ] || missing+=(plasma-workspace-wallpapers)
if ((${#missing[@]})); then
    echo "compare_thumbnailers.sh needs these Debian packages: ${missing[*]}" >&2
    echo "(plasma-workspace-wallpapers is a 94 MB download; the photos then take about 3.5 GB)" >&2
    if [ "$install" = no ]; then
        echo "Install them with: apt-get install --no-install-recommends ${missing[*]}" >&2
        echo "or run this script with --install to let it do that." >&2
        exit 2
    fi
    echo "installing: ${missing[*]}" >&2
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
free_kb=$(df -Pk bench | awk 'NR == 2 {print $4}')
if [ ! -d bench/photos ] && ((free_kb < 4 * 1024 * 1024)); then
    echo "compare_thumbnailers.sh: needs about 3.5 GB free under bench/ for the photos" >&2
    exit 2
fi

bash bench/make_photos.sh
[ -x "$cli" ] || cmake --build --preset dev --target velmora-cli >/dev/null
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# measure RESULTS COMMAND...: appends "wall cpu kilobytes" of one run
measure() {
    local results=$1
    shift
    /usr/bin/time -f "%e %U %S %M" -o "$out/one" "$@" >/dev/null 2>&1 || echo "failed: $*" >&2
    tail -n 1 "$out/one" | awk '{printf "%s %.2f %s\n", $1, $2 + $3, $4}' >>"$results"
}

# figures RESULTS: "wall cpu MiB", each the median of its column
figures() {
    echo "$(cut -d' ' -f1 "$1" | median) $(cut -d' ' -f2 "$1" | median) $(($(cut -d' ' -f3 "$1" | median) / 1024))"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}'; }

# The batch: 100 names of one 24 MP JPEG (the page cache holds it; what is timed is decoding).
mkdir -p "$out/batch"
for ((i = 0; i < 100; i++)); do ln -s "$PWD/bench/photos/jpeg-24mp.jpg" "$out/batch/photo-$i.jpg"; done

head="| photo | MB | Velmora s | cpu s | MiB |"
rule="|---|---|---|---|---|"
[ -z "$other" ] || { head+=" other s | cpu s | MiB | new / other |"; rule+="---|---|---|---|"; }
echo "$head vipsthumbnail s | cpu s | MiB | s ratio | djpeg 1/8 s |"
echo "$rule---|---|---|---|---|"
row() { # NAME MB FILES...
    local name=$1 mb=$2
    shift 2
    : >"$out/a"
    : >"$out/o"
    : >"$out/b"
    : >"$out/c"
    local baseline=no
    [[ $# == 1 && $1 == *.jpg && $1 != *progressive* ]] && baseline=yes
    for ((i = 0; i < runs; i++)); do
        measure "$out/a" "$cli" --dpi 300 "$@"
        [ -z "$other" ] || measure "$out/o" "$other" --dpi 300 "$@"
        measure "$out/b" vipsthumbnail -s 152x150 -o "$out/thumb-%s.png" "$@"
        [ "$baseline" = no ] || measure "$out/c" djpeg -scale 1/8 -dct fast -outfile /dev/null "$1"
    done
    read -r a_s a_cpu a_mib < <(figures "$out/a")
    read -r b_s b_cpu b_mib < <(figures "$out/b")
    local line="| $name | $mb | $a_s | $a_cpu | $a_mib |"
    if [ -n "$other" ]; then
        read -r o_s o_cpu o_mib < <(figures "$out/o")
        line+=" $o_s | $o_cpu | $o_mib | $(ratio "$a_s" "$o_s") |"
    fi
    local c_s=—
    [ "$baseline" = no ] || read -r c_s _ _ < <(figures "$out/c")
    echo "$line $b_s | $b_cpu | $b_mib | $(ratio "$a_s" "$b_s") | $c_s |"
}

for photo in bench/photos/*.*; do
    [[ -z $pattern || $photo == *"$pattern"* ]] || continue
    row "$(basename "$photo")" $(($(stat -c %s "$photo") / 1000000)) "$photo"
done
[[ -n $pattern && batch != *"$pattern"* ]] || {
    row "batch of 100 jpeg-24mp.jpg" 897 "$out"/batch/*.jpg
    # The same 100 photos one after another: in one call with a single loader, and a call each
    # (as a shell loop would run them). A single load already uses both cores where it can.
    : >"$out/a"
    : >"$out/j"
    : >"$out/l"
    for ((i = 0; i < runs; i++)); do
        measure "$out/a" "$cli" --dpi 300 "$out"/batch/*.jpg
        measure "$out/j" env VELMORA_CLI_JOBS=1 "$cli" --dpi 300 "$out"/batch/*.jpg
        measure "$out/l" bash -c 'for f in "${@:2}"; do "$1" --dpi 300 "$f" || exit 1; done' _ "$cli" "$out"/batch/*.jpg
    done
    read -r a_s a_cpu _ < <(figures "$out/a")
    read -r j_s j_cpu _ < <(figures "$out/j")
    read -r l_s l_cpu _ < <(figures "$out/l")
    echo
    echo "| 100 jpeg-24mp.jpg | s | cpu s | batch / this |"
    echo "|---|---|---|---|"
    echo "| in one call (the batch) | $a_s | $a_cpu | 1.00 |"
    echo "| one after another, one call, VELMORA_CLI_JOBS=1 | $j_s | $j_cpu | $(ratio "$a_s" "$j_s") |"
    echo "| one after another, a call each | $l_s | $l_cpu | $(ratio "$a_s" "$l_s") |"
}
