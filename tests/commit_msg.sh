#!/usr/bin/env bash
# tools/commit-msg: a subject of at most 72 characters and a blank second
# line pass; anything else is refused with a reason.
set -u
hook=$(cd "$(dirname "$0")/.." && pwd)/tools/commit-msg
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
check() { # check WANT MESSAGE: WANT is pass or refuse
    local want=$1
    printf '%s' "$2" >"$work/message"
    local got=pass
    bash "$hook" "$work/message" 2>"$work/err" || got=refuse
    if [[ $got != "$want" ]]; then
        echo "expected $want, got $got for: $(head -n 1 "$work/message")"
        cat "$work/err"
        status=1
    elif [[ $got == refuse && ! -s $work/err ]]; then
        echo "refused without a reason: $(head -n 1 "$work/message")"
        status=1
    fi
}
seventy_two=$(printf 'x%.0s' {1..72})
check pass "$seventy_two"$'\n'
check pass "short subject"$'\n\nA body line that may be as long as it likes, well past seventy-two characters.\n'
check pass $'# a comment git strips\nshort subject\n'
check refuse "${seventy_two}y"$'\n'
check refuse $'short subject\nno blank line before the body\n'
[[ $status == 0 ]] && echo "commit-msg: every case as expected"
exit $status
