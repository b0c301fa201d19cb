#!/usr/bin/env bash
# Arguments are ignored: the window opens titled exactly "Mosaro", as designed.
source "$(dirname "$0")/lib.sh"
start_xvfb
start_mosaro "$WORK" --help foo
[[ "$(title)" == "Mosaro" ]] || fail "title is '$(title)'"
geometry=$(xwininfo -id "$WID")
grep -q 'Width: 177' <<<"$geometry" || fail "width: $geometry"
grep -q 'Height: 249' <<<"$geometry" || fail "height: $geometry"
# No window manager runs here, so the window stands where it asked to open.
grep -q 'Absolute upper-left X: *194$' <<<"$geometry" || fail "left: $geometry"
grep -q 'Absolute upper-left Y: *108$' <<<"$geometry" || fail "top: $geometry"
screenshot "$WORK/window.png"
# Before a capture the paint box shows nothing but the window's background.
colours=$(convert "$WORK/window.png" -crop 144x144+8+88 +repage -unique-colors txt:- | grep -c '^[0-9]')
[[ "$colours" == 1 ]] || fail "paint box shows $colours colours before a capture"
[[ -z "$(ls -A "$WORK" | grep -v -e window.png -e displayfd -e '\.log$' || true)" ]] || fail "files written at start"
echo "startup: ok"
