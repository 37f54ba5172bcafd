#!/usr/bin/env bash
# End-to-end runs of velmora-cli: output lines, standard error and exit codes, under the C and
# the Russian locale.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/cli_lib.sh"
cli=$1

nl=$'\n'
initial_c="Размер печатаемого снимка: 17 см x 13 см${nl}Точнее: 17.3397333333333 см x 13.0048 см${nl}Размер снимка при dpi 600 составит: 8 см x 6 см${nl}  Мегапиксели: 3.145728"
initial_ru="Размер печатаемого снимка: 17 см x 13 см${nl}Точнее: 17,3397333333333 см x 13,0048 см${nl}Размер снимка при dpi 600 составит: 8 см x 6 см${nl}  Мегапиксели: 3,145728"

expect "initial texts, C locale" C.UTF-8 0 "$initial_c" "" -- 300 2048 1536
expect "initial texts, Russian locale" ru_RU.UTF-8 0 "$initial_ru" "" -- 300 2048 1536
expect "comma read under Russian locale" ru_RU.UTF-8 0 \
    "Размер печатаемого снимка: 35 см x 35 см${nl}Точнее: 35,0344827586207 см x 35,0344827586207 см${nl}Размер снимка при dpi 145 составит: 17 см x 17 см${nl}  Мегапиксели: 1" \
    "" -- 72,5 1000 1000
# Bulgarian has no grouping symbol: the comma is the decimal separator alone.
# locale(1) complains on standard error exactly when the locale cannot be loaded.
if [[ -z $(LC_ALL=bg_BG.UTF-8 locale 2>&1 >/dev/null) ]]; then
    expect "comma read under Bulgarian locale" bg_BG.UTF-8 0 \
        "Размер печатаемого снимка: 35 см x 35 см${nl}Точнее: 35,0344827586207 см x 35,0344827586207 см${nl}Размер снимка при dpi 145 составит: 17 см x 17 см${nl}  Мегапиксели: 1" \
        "" -- 72,5 1000 1000
else
    echo "skip comma read under Bulgarian locale: bg_BG.UTF-8 is not generated (run scripts/setup.sh)"
fi
expect "point rejected under Russian locale" ru_RU.UTF-8 1 "" 'velmora-cli: "2.54" is an invalid float' -- 2.54 2048 1536
expect "comma rejected under C locale" C.UTF-8 1 "" 'velmora-cli: "1,5" is an invalid float' -- 1,5 2048 1536
expect "negative dpi is a number, not an option" C.UTF-8 0 \
    "Размер печатаемого снимка: -17 см x -13 см${nl}Точнее: -17.3397333333333 см x -13.0048 см${nl}Размер снимка при dpi -600 составит: -8 см x -6 см${nl}  Мегапиксели: 3.145728" \
    "" -- -300 2048 1536
expect "empty text is a number text" C.UTF-8 1 "" 'velmora-cli: "" is an invalid float' -- "" 2048 1536
expect "blanks are kept for the message" C.UTF-8 1 "" 'velmora-cli: "30 0" is an invalid float' -- "30 0" 2048 1536
expect "division by zero" C.UTF-8 1 "" "velmora-cli: Division by zero" -- 0 2048 1536
expect "invalid operation" C.UTF-8 1 "" "velmora-cli: Invalid floating point operation" -- 0 0 1536
expect "overflow keeps the lines already printed" C.UTF-8 1 \
    "Размер печатаемого снимка: 0 см x 0 см${nl}Точнее: 5.20192E-305 см x 3.90144E-305 см" \
    "velmora-cli: Floating point overflow" -- 1e308 2048 1536
expect "help" C.UTF-8 0 "$(LC_ALL=C.UTF-8 "$cli" --help)" "" -- --help
# A mistake in the call is one line saying what, and where to read more; exit 2.
try="Try 'velmora-cli --help'."
expect "too few arguments" C.UTF-8 2 "" "velmora-cli: missing HEIGHT after '2048'${nl}$try" -- 300 2048
expect "no arguments" C.UTF-8 2 "" "velmora-cli: missing DPI, WIDTH and HEIGHT${nl}$try" --
expect "too many arguments" C.UTF-8 2 "" "velmora-cli: extra operand '1'${nl}$try" -- 300 2048 1536 1
expect "unknown option" C.UTF-8 2 "" "velmora-cli: unrecognized option '--bogus'${nl}$try" -- --bogus 300 2048 1536
expect "--dpi without its value" C.UTF-8 2 "" "velmora-cli: option '--dpi' requires an argument${nl}$try" -- --dpi
expect "--help among three is a number text" C.UTF-8 1 "" 'velmora-cli: "--help" is an invalid float' -- --help 2048 1536

# Photos: the size as the window reads it, one report per file, going on past failures.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert -size 2048x1536 xc:gray "$work/photo.png"
convert -size 640x480 xc:gray "$work/small.JPG"
echo "not a photo" > "$work/notes.txt"
expect "photo sizes" C.UTF-8 0 "$work/photo.png${nl}$initial_c${nl}$work/small.JPG${nl}Размер печатаемого снимка: 5 см x 4 см${nl}Точнее: 5.41866666666667 см x 4.064 см${nl}Размер снимка при dpi 600 составит: 2 см x 2 см${nl}  Мегапиксели: 0.3072" \
    "" -- --dpi 300 "$work/photo.png" "$work/small.JPG"
expect "one photo" C.UTF-8 0 "$work/photo.png${nl}$initial_c" "" -- --dpi 300 "$work/photo.png"
expect "a failing photo does not stop the others" ru_RU.UTF-8 1 "$work/photo.png${nl}$initial_ru" \
    "velmora-cli: $work/missing.png: Unable to open file \"$work/missing.png\": No such file or directory${nl}velmora-cli: $work/notes.txt: Unknown picture extension" \
    -- --dpi 300 "$work/missing.png" "$work/photo.png" "$work/notes.txt"
expect "--dpi=DPI, as GNU tools take it" C.UTF-8 0 "$work/photo.png${nl}$initial_c" "" -- --dpi=300 "$work/photo.png"
expect "--dpi needs a file" C.UTF-8 2 "" "velmora-cli: missing FILE after '300'${nl}$try" -- --dpi 300

# A file that cannot be opened says why, in the system's words.
mkdir -m 755 "$work/shared"
: > "$work/shared/locked.png"
chmod 000 "$work/shared/locked.png"
mkfifo "$work/pipe.png"
for open_case in "$work|Is a directory" "$work/pipe.png|Not a regular file" \
                 "$work/photo.png/x.png|Not a directory" "$work/shared/locked.png|Permission denied"; do
    IFS='|' read -r file reason <<<"$open_case"
    as=()
    # root reads any file: the locked one is tried as nobody, who may enter the folder but not read it.
    [[ $reason == "Permission denied" && $(id -u) == 0 ]] && chmod 711 "$work" &&
        as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    got=$(LC_ALL=C.UTF-8 "${as[@]}" "$cli" --dpi 300 "$file" 2>&1)
    want="velmora-cli: $file: Unable to open file \"$file\": $reason"
    checks=$((checks + 1))
    if [[ $got == "$want" ]]; then printf 'ok   unopenable: %s\n' "$reason"
    else failures=$((failures + 1)); printf 'FAIL unopenable: %s\n  got:  %q\n  want: %q\n' "$reason" "$got" "$want"; fi
done
chmod 700 "$work"

# The resolution is read before any file is opened: a bad one is one message, and the missing
# files are never looked at.
for dpi_case in "C.UTF-8|abc|\"abc\" is an invalid float" \
                "ru_RU.UTF-8|2.54|\"2.54\" is an invalid float" \
                "C.UTF-8|1e5000|Floating point overflow"; do
    IFS='|' read -r loc dpi message <<<"$dpi_case"
    expect "bad dpi $dpi under $loc fails once, before the files" "$loc" 1 "" "velmora-cli: $message" \
        -- --dpi "$dpi" "$work/a.jpg" "$work/b.jpg" "$work/photo.png"
done

# "--" ends the options: what follows is a number or a file, even when it looks like an option.
cp "$work/small.JPG" "$work/-odd.jpg"
cd "$work"
expect "-- before the numbers" C.UTF-8 0 "$initial_c" "" -- -- 300 2048 1536
expect "-- before a negative dpi" C.UTF-8 0 \
    "Размер печатаемого снимка: -17 см x -13 см${nl}Точнее: -17.3397333333333 см x -13.0048 см${nl}Размер снимка при dpi -600 составит: -8 см x -6 см${nl}  Мегапиксели: 3.145728" \
    "" -- -- -300 2048 1536
expect "-- then --help is no option" C.UTF-8 2 "" "velmora-cli: missing WIDTH and HEIGHT after '--help'${nl}$try" -- -- --help
expect "-- alone" C.UTF-8 2 "" "velmora-cli: missing DPI, WIDTH and HEIGHT${nl}$try" -- --
# Only the first "--" ends the options; the second is the first of four numbers.
expect "-- -- is one operand too many" C.UTF-8 2 "" "velmora-cli: extra operand '1536'${nl}$try" -- -- -- 300 2048 1536
expect "-- before a file named -odd.jpg" C.UTF-8 0 \
    "-odd.jpg${nl}Размер печатаемого снимка: 5 см x 4 см${nl}Точнее: 5.41866666666667 см x 4.064 см${nl}Размер снимка при dpi 600 составит: 2 см x 2 см${nl}  Мегапиксели: 0.3072" \
    "" -- --dpi 300 -- -odd.jpg
expect "--dpi DPI -- needs a file" C.UTF-8 2 "" "velmora-cli: missing FILE after '300'${nl}$try" -- --dpi 300 --
cd - >/dev/null

expect "version" C.UTF-8 0 "velmora-cli 1.8.0.0" "" -- --version
expect "--version among three is a number text" C.UTF-8 1 "" 'velmora-cli: "--version" is an invalid float' \
    -- --version 2048 1536

# The help text must say how to call the program.
if ! LC_ALL=C.UTF-8 "$cli" --help | grep -qxF 'usage: velmora-cli [--tsv] [--] DPI WIDTH HEIGHT'; then
    echo "FAIL help names the usage"; failures=$((failures + 1))
fi
checks=$((checks + 1))

summary
