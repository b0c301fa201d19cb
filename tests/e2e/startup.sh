#!/usr/bin/env bash
# The window opens titled exactly "Mosaro", as designed, taller by its
# status line; --help and a wrong option open none.
source "$(dirname "$0")/lib.sh"
start_xvfb
"$MOSARO" --help >"$WORK/help.txt" || fail "--help failed"
grep -q '^Usage: mosaro ' "$WORK/help.txt" || fail "--help: $(cat "$WORK/help.txt")"
status=0
"$MOSARO" --wacth 2>"$WORK/wrong.txt" || status=$?
[[ $status == 2 ]] && grep -q "unknown option '--wacth'" "$WORK/wrong.txt" ||
    fail "a wrong option: status $status, $(cat "$WORK/wrong.txt")"
rm "$WORK/help.txt" "$WORK/wrong.txt"
start_mosaro "$WORK"
[[ "$(title)" == "Mosaro" ]] || fail "title is '$(title)'"
geometry=$(xwininfo -id "$WID")
grep -q 'Width: 177' <<<"$geometry" || fail "width: $geometry"
grep -q 'Height: 269' <<<"$geometry" || fail "height: $geometry"
# No window manager runs here, so the window stands where it asked to open.
grep -q 'Absolute upper-left X: *194$' <<<"$geometry" || fail "left: $geometry"
grep -q 'Absolute upper-left Y: *108$' <<<"$geometry" || fail "top: $geometry"
screenshot "$WORK/window.png"
# Before a capture the paint box shows nothing but the window's background.
colours=$(convert "$WORK/window.png" -crop 144x144+8+88 +repage -unique-colors txt:- | grep -c '^[0-9]')
[[ "$colours" == 1 ]] || fail "paint box shows $colours colours before a capture"
[[ -z "$(ls -A "$WORK" | grep -v -e window.png -e displayfd -e '\.log$' || true)" ]] || fail "files written at start"
echo "startup: ok"
