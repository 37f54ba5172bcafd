#!/bin/sh
# velmora --help and --version answer on a terminal with no display at all: no Qt platform
# chosen, no X or Wayland server named. Usage: no_display_test.sh PATH/TO/velmora
set -u
program=$1
failed=0
check() { # name, expected exit code, expected output, arguments...
    name=$1 code=$2 want=$3
    shift 3
    out=$(env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY "$program" "$@" 2>&1)
    got=$?
    if [ "$got" -ne "$code" ] || [ "$out" != "$want" ]; then
        printf 'FAIL %s: exit %s, output:\n%s\n' "$name" "$got" "$out"
        failed=1
    else
        printf 'ok   %s\n' "$name"
    fi
}
help='Usage: velmora [FILE]
Shows how large a photo comes out on paper; FILE, if given, is loaded at start.

  -h, --help     show this help and exit
      --version  show the version and exit'
check "--help" 0 "$help" --help
check "-h" 0 "$help" -h
check "--version" 0 "velmora 1.8.0.0" --version
check "--version beside a file" 0 "velmora 1.8.0.0" photo.jpg --version
exit $failed
