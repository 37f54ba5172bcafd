#!/usr/bin/env bash
# velmora-cli --dpi over many files: the pool of loaders reports in the order of the arguments,
# byte for byte as one loader does, and the progress line appears only on a terminal.
set -u
cli=$1
failures=0
checks=0
check() { # NAME CONDITION-STATUS [DETAIL]
    checks=$((checks + 1))
    if [[ $2 == 0 ]]; then printf 'ok   %s\n' "$1"; else failures=$((failures + 1)); printf 'FAIL %s\n%s\n' "$1" "${3-}"; fi
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
convert -size 6000x4000 xc:gray -depth 16 png48:slow.png # 16-bit RGB, every row decoded: the slow one
convert -size 2048x1536 xc:gray photo.png
convert -size 640x480 xc:gray small.JPG
echo "not a photo" > notes.txt
mkdir folder
# The slow photo first, failures between: later files finish loading before earlier ones.
batch=(slow.png missing.png small.JPG notes.txt photo.png folder slow.png small.JPG missing2.jpg photo.png)

# Standard output and error into one file, so their interleaving is compared too.
for tsv in "" --tsv; do
    VELMORA_CLI_JOBS=1 LC_ALL=C.UTF-8 "$cli" $tsv --dpi 300 "${batch[@]}" > "one$tsv" 2>&1
    one_status=$?
    grep -q 'missing2.jpg' "one$tsv"
    check "one loader reports every file ${tsv:-(report)}" $?
    for jobs in 2 4 8 ""; do
        VELMORA_CLI_JOBS=$jobs LC_ALL=C.UTF-8 "$cli" $tsv --dpi 300 "${batch[@]}" > "many$tsv" 2>&1
        status=$?
        cmp -s "one$tsv" "many$tsv" && [[ $status == "$one_status" && $status == 1 ]]
        check "${jobs:-default} loaders, same bytes and status as one ${tsv:-(report)}" $? "$(diff "one$tsv" "many$tsv")"
    done
done

# A write error stops the run at the first failed write: no later file is reported.
VELMORA_CLI_JOBS=4 "$cli" --dpi 300 photo.png missing.png small.JPG > /dev/full 2> errors
status=$?
[[ $status == 1 && $(cat errors) == "velmora-cli: write error: No space left on device" ]]
check "write error stops the run" $? "$(cat errors)"

# Long enough to pass the progress line's first second on any machine: one loader, many files.
long=(missing.png)
for i in $(seq 24); do long+=(slow.png); done
long+=(notes.txt)
expected_errors=$'velmora-cli: missing.png: Unable to open file "missing.png": No such file or directory\nvelmora-cli: notes.txt: Unknown picture extension'
VELMORA_CLI_JOBS=1 "$cli" --dpi 300 "${long[@]}" > /dev/null 2> errors
[[ $(cat errors) == "$expected_errors" ]]
check "no progress when standard error is no terminal" $? "$(cat -A errors)"

# On a terminal: the bytes standard error sent, then the screen they leave ("\r" back to the
# line's start, text written over what was there).
VELMORA_CLI_JOBS=1 python3 - "$cli" "${long[@]}" > screen <<'PY'
import os, pty, subprocess, sys
leader, follower = pty.openpty()
proc = subprocess.Popen([sys.argv[1], "--dpi", "300"] + sys.argv[2:], stdout=subprocess.DEVNULL,
                        stderr=follower, stdin=subprocess.DEVNULL)
os.close(follower)
sent = b""
while True:
    try:
        chunk = os.read(leader, 4096)
    except OSError:  # the program has gone: EIO
        break
    if not chunk:
        break
    sent += chunk
proc.wait()
lines, col = [[]], 0
for ch in sent.decode():
    if ch == "\r":
        col = 0
    elif ch == "\n":
        lines.append([]); col = 0
    else:
        line = lines[-1]
        line.extend(" " * (col + 1 - len(line)))
        line[col] = ch; col += 1
print("shown:", "25/26 files" in sent.decode())
for line in lines:
    print("".join(line).rstrip())
PY
printf -v expected_screen 'shown: True\n%s\n' "$expected_errors"
[[ $(cat screen) == "${expected_screen%$'\n'}" ]]
check "progress on a terminal, wiped before each message and at the end" $? "$(cat -A screen)"

echo "$((checks - failures)) passed, $failures failed"
[[ $failures == 0 ]]
