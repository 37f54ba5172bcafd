#!/usr/bin/env bash
# Runs velmora-cli --dpi 300 on each small hostile file that bench/make_hostile.py writes and
# prints, for each, the wall time, the peak memory and the one line the program printed, with
# a verdict against the limits a sound loader keeps (2 s, 256 MiB). Needs python3, cjpeg
# (libjpeg-turbo-progs), convert (imagemagick) and GNU time (time).
#   bench/hostile_files.sh [FOLDER]        (VELMORA_CLI=PATH: another build's velmora-cli)
set -euo pipefail
cd "$(dirname "$0")/.."
missing=()
for tool in python3 cjpeg convert /usr/bin/time timeout; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
if ((${#missing[@]})); then
    echo "hostile_files.sh: missing ${missing[*]}; install: apt-get install python3 libjpeg-turbo-progs imagemagick time coreutils" >&2
    exit 2
fi
cli=${VELMORA_CLI:-build/velmora-cli}
[ -x "$cli" ] || { echo "hostile_files.sh: build $cli first (cmake --build --preset dev)" >&2; exit 2; }
folder=${1:-build/hostile}
python3 bench/make_hostile.py "$folder"
out=$(mktemp)
trap 'rm -f "$out"' EXIT

printf '%-44s %7s %8s  %-7s %s\n' file "wall s" "peak MiB" verdict "what it printed"
for file in "$folder"/*; do
    # A FIFO must fail at once; a hang would be stopped after 10 s and show as such.
    /usr/bin/time -f "%e %M" -o "$out" timeout 10 "$cli" --dpi 300 "$file" >"$out.lines" 2>&1 || true
    read -r seconds kilobytes < <(tail -n 1 "$out") || true
    [[ $seconds =~ ^[0-9.]+$ ]] || { seconds=10; kilobytes=0; }
    verdict=ok
    awk -v s="$seconds" -v k="$kilobytes" 'BEGIN {exit !(s <= 2 && k <= 256 * 1024)}' || verdict=OVER
    { grep -av '^Command exited' "$out.lines" || true; } | sed -n 1,2p | tr '\n' ' ' | cut -c1-110 >"$out.text"
    printf '%-44s %7s %8d  %-7s %s\n' "$(basename "$file" | cut -c1-44)" "$seconds" $((kilobytes / 1024)) "$verdict" \
        "$(cat "$out.text")"
done
rm -f "$out.lines" "$out.text"
