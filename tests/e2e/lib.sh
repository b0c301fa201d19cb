# Helpers for the end-to-end tests: a private X server, the real clipboard
# (xclip) and real key presses (xdotool) against the real mosaro binary.
set -euo pipefail

MOSARO=${MOSARO:?set MOSARO to the mosaro binary}
SCREENS=${SCREENS:?set SCREENS to the test screenshots}
WORK=$(mktemp -d)
PIDS=()

cleanup() {
    for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

start_xvfb() {
    local fifo=$WORK/displayfd
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" 2>"$WORK/xvfb.log" &
    PIDS+=($!)
    local number
    read -r -t 20 number <"$fifo" || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
    export DISPLAY=:$number
}

# Waits up to 20 s for the visible main window of the Mosaro of pid $1;
# prints its id. A window that a starting program makes and drops again
# can vanish while xdotool looks at it (BadWindow): it then looks again.
main_window() {
    local deadline=$((SECONDS + 20)) found=""
    while ((SECONDS < deadline)); do
        found=$(timeout $((deadline - SECONDS + 1)) xdotool search --all --sync --onlyvisible \
            --pid "$1" --name '^Mosaro' 2>/dev/null | head -n 1 || true)
        [[ -n $found ]] && echo "$found" && return 0
        kill -0 "$1" 2>/dev/null || return 1
    done
    return 1
}

# Starts mosaro in directory $1 with the remaining arguments; sets WID.
start_mosaro() {
    local dir=$1
    shift
    (cd "$dir" && exec "$MOSARO" "$@") >"$WORK/mosaro.log" 2>&1 &
    PIDS+=($!)
    MOSARO_PID=$!
    WID=$(main_window "$MOSARO_PID") || fail "no Mosaro window: $(cat "$WORK/mosaro.log")"
}

# The screenshot $1 inside an emulator window's frame (4 left and right, 42 top, 23 bottom).
framed() {
    local out=$WORK/framed-$(basename "$1")
    convert "$1" -background '#204090' -gravity northwest -splice 4x42 \
        -gravity southeast -splice 4x23 "$out"
    echo "$out"
}

# Serves the PNG $1 on the CLIPBOARD selection until the next call.
put_on_clipboard() {
    [[ -n ${XCLIP_PID:-} ]] && kill "$XCLIP_PID" 2>/dev/null && wait "$XCLIP_PID" 2>/dev/null || true
    xclip -quiet -selection clipboard -t image/png -i "$1" 2>/dev/null &
    XCLIP_PID=$!
    PIDS+=($XCLIP_PID)
    for _ in $(seq 50); do
        xclip -o -selection clipboard -t TARGETS 2>/dev/null | grep -q image/png && return
        sleep 0.1
    done
    fail "xclip did not take the clipboard"
}

# The picture $1 with the four exact greys replaced by the colours $2 to $5
# (white, light, dark, black), written to $6.
recoloured() {
    convert "$1" -fill "$2" -opaque '#FFFFFF' -fill "$3" -opaque '#AAAAAA' \
        -fill "$4" -opaque '#555555' -fill "$5" -opaque '#000000' "$6"
}

# Waits for a window of Mosaro's other than the main one, titled $1 (a
# regular expression); prints its id.
other_window() {
    local found=""
    for _ in $(seq 100); do
        found=$(xdotool search --onlyvisible --name "$1" | grep -v "^$WID$" | head -n 1 || true)
        [[ -n "$found" ]] && break
        sleep 0.1
    done
    [[ -n "$found" ]] || fail "no window titled $1"
    echo "$found"
}

# Follows, through inotify, each capture that Mosaro puts in place in the
# folder $1 (by a rename); returns once inotify watches. wait_captures reads
# its events as they come, on file descriptor 7.
count_captures() {
    local fifo=$WORK/capture-events line=""
    rm -f "$fifo"
    mkfifo "$fifo"
    inotifywait -m -e moved_to --format %f "$1" >"$fifo" 2>&1 &
    PIDS+=($!)
    exec 7<"$fifo"
    while read -r -t 20 -u 7 line && [[ $line != "Watches established." ]]; do :; done
    [[ $line == "Watches established." ]] || fail "inotifywait did not watch: $line"
    CAPTURES=0
}
# Waits until $1 captures have been put in place in all; $2 is a log to
# show if they are not.
wait_captures() {
    local line
    while ((CAPTURES < $1)); do
        read -r -t 30 -u 7 line || fail "$CAPTURES captures written, $1 expected: $(tail -n 3 "$2")"
        [[ $line == mosaro.bin ]] && CAPTURES=$((CAPTURES + 1))
    done
}
# Whether a capture beyond those waited for is already there to read.
more_captures() { read -r -t 0 -u 7; }

press() {
    xdotool windowfocus --sync "$WID"
    xdotool key --window "$WID" --delay 50 "$@"
}

title() { xdotool getwindowname "$WID"; }

# Waits until the window's title is $1; $2 names the function that reads it.
wait_title() {
    local read=${2:-title}
    for _ in $(seq 100); do
        [[ "$($read)" == "$1" ]] && return
        sleep 0.1
    done
    fail "title is '$($read)', expected '$1'"
}

screenshot() { import -window "$WID" "$1"; }

# Pixels that differ between two pictures of equal size.
differing_pixels() { compare -metric AE "$1" "$2" null: 2>&1 || true; }

# Presses Rip and waits until the rip has written a new capture file in $1.
rip_into() {
    local before
    before=$(stat -c %i "$1/mosaro.bin" 2>/dev/null || echo none)
    press space
    for _ in $(seq 100); do
        [[ "$(stat -c %i "$1/mosaro.bin" 2>/dev/null || echo none)" != "$before" ]] && return
        sleep 0.1
    done
    fail "Rip wrote no capture file"
}
