#!/usr/bin/env bash
# The manual pages render without a warning, the way lintian and man-db read them, and each
# names its program's options and exit codes.
# usage: man_pages_test.sh PAGE...
set -u
failures=0
for page in "$@"; do
    name=$(basename "$page" .1)
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$page" 2>/dev/null)
    problems=()
    [[ -n $warnings ]] && problems+=("warnings: $warnings")
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES EXAMPLES; do
        grep -qx "$section" <<<"$text" || problems+=("no $section section")
    done
    for option in --help --version; do
        grep -qe "$option" <<<"$text" || problems+=("$option not described")
    done
    grep -qE "^ +$name - " <<<"$text" || problems+=("NAME does not start with $name")
    if ((${#problems[@]})); then
        failures=$((failures + 1))
        printf 'FAIL %s\n' "$name"; printf '  %s\n' "${problems[@]}"
    else
        printf 'ok   %s\n' "$name"
    fi
done
[[ $failures == 0 ]]
