# Sourced by the shell tests: one line a check, "ok" or "FAIL" with the detail, then a count.
#   check NAME STATUS [DETAIL]   STATUS 0 passes; DETAIL is printed under a failure
#   summary                      prints "N passed, M failed"; its status is the test's result
failures=0
checks=0

check() {
    checks=$((checks + 1))
    if [[ $2 == 0 ]]; then
        printf 'ok   %s\n' "$1"
    else
        failures=$((failures + 1))
        printf 'FAIL %s\n%s\n' "$1" "${3:-}"
    fi
}

summary() {
    echo "$((checks - failures)) passed, $failures failed"
    [[ $failures == 0 ]]
}
