#!/usr/bin/env bash
# Times velmora-cli --dpi (the window's exact load path, then the report) against
# `vipsthumbnail -s 152x150` on the benchmark's photos (bench/make_photos.sh): whole processes,
# median of RUNS runs each, the two run in turn so that a drifting machine affects both alike.
# Baseline JPEGs also get `djpeg -scale 1/8`, the decoder's own floor. Prints a Markdown table.
#   bench/compare_thumbnailers.sh [--install] [RUNS]
#
# Needs: libvips-tools (vips, vipsthumbnail), libjpeg-turbo-progs (djpeg), netpbm (ppmtobmp),
# time (GNU /usr/bin/time), and the photograph in plasma-workspace-wallpapers (a 94 MB download).
# The photos take about 3.5 GB in bench/photos/ and some minutes to make, once.
# --install lets the script apt-get what is missing; without it, it says what is missing and stops.
set -euo pipefail
cd "$(dirname "$0")/.."
install=no
[ "${1:-}" = --install ] && { install=yes; shift; }
runs=${1:-5}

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
cli=build/velmora-cli
[ -x "$cli" ] || cmake --build --preset dev --target velmora-cli >/dev/null
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# measure RESULTS COMMAND...: appends "seconds kilobytes" of one run
measure() {
    local results=$1
    shift
    /usr/bin/time -f "%e %M" -o "$out/one" "$@" >/dev/null 2>&1 || echo "failed: $*" >&2
    tail -n 1 "$out/one" >>"$results"
}

# row NAME FILE...: the medians of one tool's results
figures() { echo "$(cut -d' ' -f1 "$1" | median) $(($(cut -d' ' -f2 "$1" | median) / 1024))"; }

echo "| photo | MB | Velmora s | Velmora MiB | vipsthumbnail s | vipsthumbnail MiB | s ratio | djpeg 1/8 s |"
echo "|---|---|---|---|---|---|---|---|"
for photo in bench/photos/*.*; do
    : >"$out/a"
    : >"$out/b"
    : >"$out/c"
    baseline=no
    case $photo in *.jpg) [[ $photo == *progressive* ]] || baseline=yes ;; esac
    for ((i = 0; i < runs; i++)); do
        measure "$out/a" "$cli" --dpi 300 "$photo"
        measure "$out/b" vipsthumbnail -s 152x150 -o "$out/thumb.png" "$photo"
        [ "$baseline" = no ] || measure "$out/c" djpeg -scale 1/8 -dct fast -outfile /dev/null "$photo"
    done
    read -r a_s a_mib < <(figures "$out/a")
    read -r b_s b_mib < <(figures "$out/b")
    c_s=—
    [ "$baseline" = no ] || read -r c_s _ < <(figures "$out/c")
    printf '| %s | %d | %s | %d | %s | %d | %.2f | %s |\n' "$(basename "$photo")" \
        $(($(stat -c %s "$photo") / 1000000)) "$a_s" "$a_mib" "$b_s" "$b_mib" \
        "$(awk -v a="$a_s" -v b="$b_s" 'BEGIN {print (b > 0 ? a / b : 0)}')" "$c_s"
done
