#!/usr/bin/env bash
# A command-line run that waits on a FIFO (its output, which nobody reads yet)
# does not hold tiles.bin meanwhile: a window Rip into the same directory
# completes. Once the run goes on, every block is in tiles.bin exactly once.
source "$(dirname "$0")/lib.sh"
MOSARO_RIP=${MOSARO_RIP:?set MOSARO_RIP to the mosaro-rip binary}
start_xvfb
mkdir "$WORK/rips"
start_mosaro "$WORK/rips"

# Enough files that their lines fill the pipe and the run must wait to write.
shots=()
for _ in $(seq 150); do shots+=("$SCREENS"/*.png); done
mkfifo "$WORK/out"
exec 4<>"$WORK/out"  # holds the FIFO open without reading it
(cd "$WORK/rips" && exec "$MOSARO_RIP" --bare "${shots[@]}") >"$WORK/out" 2>"$WORK/err.txt" &
RIP_PID=$!
PIDS+=($RIP_PID)
for _ in $(seq 200); do
    [[ "$(cat /proc/$RIP_PID/wchan 2>/dev/null)" == *pipe_write* ]] && break
    sleep 0.1
done
[[ "$(cat /proc/$RIP_PID/wchan 2>/dev/null)" == *pipe_write* ]] || fail "the run never waited on its output"

put_on_clipboard "$(framed "$SCREENS/acid2.png")"
press space
wait_title "Mosaro - $(($(stat -c %s "$WORK/rips/tiles.bin") / 64))"
kill -0 "$RIP_PID" || fail "the run ended before the window's Rip"

cat <&4 >"$WORK/out.txt" &
PIDS+=($!)
wait "$RIP_PID" || fail "the run failed: $(cat "$WORK/err.txt")"
python3 - "$WORK/rips/tiles.bin" <<'PY' || fail "a block is in tiles.bin twice"
import sys
data = open(sys.argv[1], "rb").read()
blocks = [data[i:i + 64] for i in range(0, len(data), 64)]
sys.exit(0 if len(blocks) == len(set(blocks)) and len(data) % 64 == 0 else 1)
PY
echo "beside a run: ok"
