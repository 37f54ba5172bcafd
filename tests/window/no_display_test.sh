#!/bin/sh
# velmora --help, --version and a mistake on its command line answer on a terminal with no
# display at all: no Qt platform chosen, no X or Wayland server named. Usage: no_display_test.sh PATH/TO/velmora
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
# A mistake is one line and where to read more, exit 2, display or not; Qt's own options with
# their values pass, as QApplication would take them.
try="Try 'velmora --help'."
check "unknown option" 2 "velmora: unknown option --bogus
$try" --bogus
check "unknown option after Qt's" 2 "velmora: unknown option --bogus
$try" -platform xcb --style=fusion --bogus
check "two photos" 2 "velmora: one photo at a time: b.png
$try" -style fusion a.png b.png
exit $failed
