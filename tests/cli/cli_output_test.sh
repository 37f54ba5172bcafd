#!/usr/bin/env bash
# What velmora-cli writes besides the plain report: names that hold control characters, the
# --tsv table against the report's own figures, failed writes, and Qt's lines while photos load.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/cli_lib.sh"
cli=$1
nl=$'\n' tab=$'\t'
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
convert -size 2048x1536 xc:gray photo.png
convert -size 640x480 xc:gray small.jpg

# Names: GNU's shell-escape quoting, checked against ls itself, on the name line of the report
# and in a message, for a newline, a tab and a byte that is not UTF-8.
try="Try 'velmora-cli --help'."
for name in $'new\nline.png' $'tab\tbed.png' $'not-utf8-\xff.png' 'my photo.png'; do
    cp photo.png "$name"
    quoted=$(LC_ALL=C.UTF-8 ls --quoting-style=shell-escape -d -- "$name")
    report=$(LC_ALL=C.UTF-8 "$cli" --dpi 300 -- "$name" 2>&1)
    [[ ${report%%"$nl"*} == "$quoted" && $(wc -l <<<"$report") == 5 ]]
    check_ok=$?
    rm -f -- "$name"
    missing=$(LC_ALL=C.UTF-8 "$cli" --dpi 300 -- "$name" 2>&1 >/dev/null)
    want="velmora-cli: $quoted: Unable to open file \"$quoted\": No such file or directory"
    [[ $name == 'my photo.png' ]] && want="velmora-cli: $quoted: Unable to open file \"$name\": No such file or directory"
    checks=$((checks + 1))
    if [[ $check_ok == 0 && $missing == "$want" ]]; then printf 'ok   the name %q as ls writes it\n' "$name"
    else failures=$((failures + 1)); printf 'FAIL the name %q\n  report: %q\n  message: %q\n  ls: %q\n' "$name" "$report" "$missing" "$quoted"; fi
done
expect "an argument with a newline cannot forge a line" C.UTF-8 2 "" \
    "velmora-cli: unrecognized option '--x'\$'\\n''velmora-cli: fake'${nl}$try" -- "--x${nl}velmora-cli: fake"

# --tsv: one header, one row per calculation or photo, "." always, names escaped as TSV wants;
# each row's figures are those of the report, digit for digit.
header="file${tab}width_px${tab}height_px${tab}dpi${tab}width_cm${tab}height_cm${tab}width_cm_exact${tab}height_cm_exact${tab}width_cm_2x${tab}height_cm_2x${tab}megapixels${tab}error"
expect "--tsv for typed numbers, Russian locale" ru_RU.UTF-8 0 \
    "$header${nl}${tab}1000${tab}1000.5${tab}72.5${tab}35${tab}35${tab}35.0344827586207${tab}35.052${tab}17${tab}17${tab}1.0005${tab}" "" \
    -- --tsv 72,5 1000 1000,5
report_figures() { # the report's figures, a photo a line, with "." for the locale's ","
    sed -n -e 's/^Размер печатаемого снимка: \(.*\) см x \(.*\) см$/\1 \2/p' -e 's/^Точнее: \(.*\) см x \(.*\) см$/\1 \2/p' \
        -e 's/^Размер снимка при dpi .* составит: \(.*\) см x \(.*\) см$/\1 \2/p' -e 's/^  Мегапиксели: \(.*\)$/\1/p' |
        tr ',' '.' | paste -d' ' - - - -
}
odd=$'tab\there and\nnewline.jpg'
cp small.jpg "$odd"
for run in "C.UTF-8|72.5" "ru_RU.UTF-8|72,5"; do
    IFS='|' read -r loc dpi <<<"$run"
    files=(photo.png missing.png "$odd" small.jpg)
    want_report=$(LC_ALL=$loc "$cli" --dpi "$dpi" "${files[@]}" 2>/dev/null | report_figures)
    table=$(LC_ALL=$loc "$cli" --tsv --dpi "$dpi" "${files[@]}" 2>"$work/errors")
    code=$?
    rows=$(tail -n +2 <<<"$table")
    problems=()
    [[ $code == 1 && ${table%%"$nl"*} == "$header" ]] || problems+=("exit $code, header ${table%%"$nl"*}")
    [[ $(wc -l <<<"$table") == 5 && -z $(awk -F'\t' 'NF != 12' <<<"$rows") ]] || problems+=("not 4 rows of 12 fields")
    [[ $(awk -F'\t' '$12 == "" { print $5, $6, $7, $8, $9, $10, $11 }' <<<"$rows") == "$want_report" ]] ||
        problems+=("figures differ from the report's: $want_report")
    [[ $(cut -f1-4 <<<"$rows") == "photo.png${tab}2048${tab}1536${tab}72.5${nl}missing.png${tab}${tab}${tab}${nl}tab\\there and\\nnewline.jpg${tab}640${tab}480${tab}72.5${nl}small.jpg${tab}640${tab}480${tab}72.5" ]] ||
        problems+=("names, pixels or dpi wrong")
    [[ $(sed -n 3p <<<"$table" | cut -f2-12) == "${tab}${tab}${tab}${tab}${tab}${tab}${tab}${tab}${tab}${tab}Unable to open file \"missing.png\": No such file or directory" ]] ||
        problems+=("the failed file's row")
    [[ $(cat "$work/errors") == 'velmora-cli: missing.png: Unable to open file "missing.png": No such file or directory' ]] ||
        problems+=("standard error: $(cat "$work/errors")")
    checks=$((checks + 1))
    if ((${#problems[@]} == 0)); then printf 'ok   --tsv of a batch under %s matches the report\n' "$loc"
    else failures=$((failures + 1)); printf 'FAIL --tsv under %s\n%s\n' "$loc" "$table"; printf '  %s\n' "${problems[@]}"; fi
done

# A write that fails ends the run at once: one message, exit 1.
for out_case in "/dev/full|No space left on device" "closed|Bad file descriptor"; do
    IFS='|' read -r target reason <<<"$out_case"
    for args in "300 2048 1536" "--help" "--tsv --dpi 300 photo.png"; do
        # shellcheck disable=SC2086 # the arguments are split on purpose
        if [[ $target == closed ]]; then err=$("$cli" $args 2>&1 >&-); code=$?
        else err=$("$cli" $args 2>&1 >"$target"); code=$?; fi
        checks=$((checks + 1))
        if [[ $code == 1 && $err == "velmora-cli: write error: $reason" ]]; then printf 'ok   %s to %s\n' "$args" "$target"
        else failures=$((failures + 1)); printf 'FAIL %s to %s: exit %s, %q\n' "$args" "$target" "$code" "$err"; fi
    done
done
# A pipe whose reader is gone, SIGPIPE ignored: the first write fails, the next file is never tried.
got=$(python3 -c '
import os, subprocess, sys
reader, writer = os.pipe()
os.close(reader)
run = subprocess.run(sys.argv[1:], stdout=writer, stderr=subprocess.PIPE, restore_signals=False)
print(run.returncode, run.stderr.decode(), end="")' "$cli" --dpi 300 photo.png missing.png)
checks=$((checks + 1))
if [[ $got == "1 velmora-cli: write error: Broken pipe" ]]; then echo "ok   a closed pipe stops the run at its first write"
else failures=$((failures + 1)); printf 'FAIL closed pipe: %q\n' "$got"; fi

# Qt's and the readers' own lines never reach standard error while a photo loads, even when
# the user asks Qt for every line it has (its plugin search), and a damaged XPM is one line.
printf '/* XPM */\nstatic char *x[] = {\n"4 4 2 1",\n"a c #ffffff",\n"b c #000000",\n"abab",\n"ab"\n};\n' > damaged.xpm
QT_LOGGING_RULES='*=true' expect "a damaged XPM is one message, nothing of Qt's" C.UTF-8 1 \
    "photo.png${nl}Размер печатаемого снимка: 17 см x 13 см${nl}Точнее: 17.3397333333333 см x 13.0048 см${nl}Размер снимка при dpi 600 составит: 8 см x 6 см${nl}  Мегапиксели: 3.145728" \
    "velmora-cli: damaged.xpm: Damaged XPM file: pixel row 2 is shorter than the picture is wide" -- --dpi 300 damaged.xpm photo.png

summary
