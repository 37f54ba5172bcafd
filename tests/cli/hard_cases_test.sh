#!/usr/bin/env bash
# velmora-cli on a table of hard cases must print, byte for byte, what the x87 build printed:
# the same digits on every CPU. Each case is one line of arguments; the output of all of them
# (arguments, standard output and error, exit code) is compared with the expected file.
#   hard_cases_test.sh CASES EXPECTED COMMAND...   (COMMAND may start with an emulator)
#   hard_cases_test.sh CASES - COMMAND...          (prints the output, to make the file)
# hard_cases.expected was written by the x86-64 build whose Extended was the x87's long double
# (commit 19a8b98), so it is the hardware's own answer.
set -u
cases=$1 expected=$2
shift 2

run_cases() {
    local line
    while IFS= read -r line; do
        [[ -z $line || $line == '#'* ]] && continue
        printf '$ %s\n' "$line"
        # shellcheck disable=SC2086 # a case's arguments are split at blanks on purpose
        LC_ALL=C.UTF-8 "$@" $line 2>&1
        printf 'exit %s\n' "$?"
    done < "$cases"
}

if [[ $expected == - ]]; then
    run_cases "$@"
    exit 0
fi
actual=$(mktemp)
trap 'rm -f "$actual"' EXIT
run_cases "$@" > "$actual"
if cmp -s "$expected" "$actual"; then
    echo "ok: $(grep -c '^\$ ' "$actual") cases, the same bytes as the x87 build"
    exit 0
fi
diff -u "$expected" "$actual" | head -60
echo "FAIL: $(diff "$expected" "$actual" | grep -c '^>') lines differ from the x87 build"
exit 1
