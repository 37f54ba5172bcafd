#!/usr/bin/env bash
# The manual pages render without a warning, the way lintian and man-db read them, and each
# names its program's options and exit codes.
# usage: man_pages_test.sh PAGE...
set -u
failures=0

# The fixed words of every message a program writes, read from the code that writes them: usage
# mistakes, failures raised, the hint line. A new message without its line in the page fails.
messages_of() { # PROGRAM
    local src=$source_dir files=()
    local shared=("$src/calc/failures.h" "$src/calc/decimal_text.cpp" "$src/photo/photo_loading.cpp"
                  "$src/photo/core/source_file.cpp" "$src/photo/core/failure.h")
    case $1 in
    velmora-cli) files=("$src"/cli/*.cpp "${shared[@]}") ;;
    velmora) files=("$src/window/command_line.cpp" "$src/window/main.cpp" "$src/window/error_box.cpp"
                    "$src/photo/module/photo_on_demand.cpp" "${shared[@]}") ;;
    esac
    grep -ohE "(usage\((QStringLiteral\()?|WriteErrorLine\(|EInvalidGraphic\(|FailureText k[A-Za-z]+\{|EFOpenError\(|EConvertError\(|Exception\(|runtime_error\(|writeFailure\(errors, |return (QStringLiteral\()?)\"[^\"]*|Try '[^']*'\.|\\\\\" is an invalid float" "${files[@]}" |
        sed -E 's/^[^"]*"//; s/\\$//; s/^\\" //; s/ *\{\}.*//' | sort -u |
        grep -vxE ' *|0|velmora-cli: |velmora |Usage: velmora \[FILE\]\\n' # a figure, a prefix, --version, --help
}
for page in "$@"; do
    name=$(basename "$page" .1)
    source_dir=$(cd "$(dirname "$page")/.." && pwd)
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
    wide=$(LC_ALL=C.UTF-8 MANWIDTH=2000 man -l "$page" 2>/dev/null)
    while IFS= read -r message; do
        grep -qF -- "$message" <<<"$wide" || problems+=("message not named: $message")
    done < <(messages_of "$name")
    (($(messages_of "$name" | wc -l) > 12)) || problems+=("too few messages found in the code")
    if ((${#problems[@]})); then
        failures=$((failures + 1))
        printf 'FAIL %s\n' "$name"; printf '  %s\n' "${problems[@]}"
    else
        printf 'ok   %s\n' "$name"
    fi
done
[[ $failures == 0 ]]
