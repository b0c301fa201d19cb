#!/usr/bin/env bash
# The window under a file-size limit that the merge crosses: no death by
# SIGXFSZ, but the error box; tiles.bin keeps exactly its old blocks, no
# temporary file is left, and the window goes on.
source "$(dirname "$0")/lib.sh"
start_xvfb
mkdir "$WORK/rips"
# 88 blocks that no screenshot has: the merge's new blocks go past 6000 bytes,
# while mosaro.bin (5760 bytes) still fits.
python3 -c 'import sys; sys.stdout.buffer.write(bytes((i * 7 // 64 + 1) % 256 for i in range(88 * 64)))' \
    >"$WORK/rips/tiles.bin"
cp "$WORK/rips/tiles.bin" "$WORK/stored.bin"
(cd "$WORK/rips" && exec prlimit --fsize=6000 "$MOSARO") >"$WORK/mosaro.log" 2>&1 &
PIDS+=($!)
MOSARO_PID=$!
WID=$(main_window "$MOSARO_PID") ||
    fail "no Mosaro window: $(cat "$WORK/mosaro.log")"

put_on_clipboard "$(framed "$SCREENS/acid2.png")"
press space
box=""
for _ in $(seq 100); do
    box=$(xdotool search --onlyvisible --name '^Mosaro$' | grep -v "^$WID$" | head -n 1 || true)
    [[ -n "$box" ]] && break
    kill -0 "$MOSARO_PID" 2>/dev/null || fail "Mosaro died: $(cat "$WORK/mosaro.log")"
    sleep 0.1
done
[[ -n "$box" ]] || fail "no error box"
cmp -s "$WORK/rips/tiles.bin" "$WORK/stored.bin" || fail "tiles.bin is not its old blocks"
[[ -z "$(find "$WORK/rips" -name '*.tmp')" ]] || fail "a temporary file was left"
[[ "$(title)" == "Mosaro" ]] || fail "the caption changed to '$(title)'"
xdotool windowfocus --sync "$box" key Return
kill -0 "$MOSARO_PID" || fail "Mosaro is gone after the box"
echo "file-size limit: ok"
