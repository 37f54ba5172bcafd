# Sourced by the command-line tests: run velmora-cli once and compare all it did.
#   expect NAME LOCALE EXPECTED_EXIT EXPECTED_STDOUT EXPECTED_STDERR -- ARGS...
#   summary   prints "N passed, M failed"; its status is the test's result
# $cli is the program; variables set before the call (QT_LOGGING_RULES=...) reach it.
failures=0
checks=0

expect() {
    local name=$1 loc=$2 code=$3 out=$4 err=$5
    shift 6
    local actual_out actual_err actual_code errors
    errors=$(mktemp)
    actual_out=$(LC_ALL=$loc "$cli" "$@" 2>"$errors")
    actual_code=$?
    actual_err=$(cat "$errors")
    rm -f "$errors"
    checks=$((checks + 1))
    if [[ $actual_code != "$code" || $actual_out != "$out" || $actual_err != "$err" ]]; then
        failures=$((failures + 1))
        printf 'FAIL %s\n  exit %s (want %s)\n  stdout: %q\n  want:   %q\n  stderr: %q\n  want:   %q\n' \
            "$name" "$actual_code" "$code" "$actual_out" "$out" "$actual_err" "$err"
    else
        printf 'ok   %s\n' "$name"
    fi
}

summary() {
    echo "$((checks - failures)) passed, $failures failed"
    [[ $failures == 0 ]]
}
