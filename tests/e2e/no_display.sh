#!/usr/bin/env bash
# Without a display the window program says so in one line and fails, rather
# than dying in Qt's abort; a platform asked for by name is Qt's to start.
source "$(dirname "$0")/lib.sh"
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$MOSARO" >"$WORK/out" 2>"$WORK/err" || status=$?
((status == 1)) || fail "exit status $status without a display"
[[ $(cat "$WORK/err") == "Mosaro needs a display: set DISPLAY or WAYLAND_DISPLAY" ]] ||
    fail "said: $(cat "$WORK/err")"
[[ ! -s "$WORK/out" ]] || fail "wrote to standard output: $(cat "$WORK/out")"
status=0
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$MOSARO" 2>"$WORK/err" || status=$?
((status == 1)) || fail "exit status $status with xcb and no display"
echo "no display: refused in one line"
