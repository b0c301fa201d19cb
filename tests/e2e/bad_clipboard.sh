#!/usr/bin/env bash
# Text, then bytes that claim to be a PNG, on the real X11 clipboard: text
# changes nothing; the broken picture ends the rip with the error box and
# writes nothing; after the box is closed the window rips as before.
source "$(dirname "$0")/lib.sh"
start_xvfb
mkdir "$WORK/rips"
start_mosaro "$WORK/rips"

echo "not a picture" | xclip -quiet -selection clipboard -i 2>/dev/null &
PIDS+=($!)
sleep 0.5
press space
sleep 1
[[ -z "$(ls -A "$WORK/rips")" ]] || fail "text on the clipboard wrote files"
[[ "$(xdotool search --onlyvisible --name '^Mosaro' | wc -l)" == 1 ]] || fail "text on the clipboard opened a window"

printf '\x89PNG\r\n\x1a\nbroken' >"$WORK/broken.png"
put_on_clipboard "$WORK/broken.png"
press space
box=$(other_window '^Mosaro$')
[[ -z "$(ls -A "$WORK/rips")" ]] || fail "a broken picture wrote files"
xdotool windowfocus --sync "$box" key Return
for _ in $(seq 50); do
    xdotool search --onlyvisible --name '^Mosaro$' | grep -qv "^$WID$" || break
    sleep 0.1
done

put_on_clipboard "$(framed "$SCREENS/cpu-instrs.png")"
rip_into "$WORK/rips"
[[ -f "$WORK/rips/tiles.bin" ]] || fail "no rip after the error box"
echo "bad clipboard: ok"
