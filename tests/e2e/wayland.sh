#!/usr/bin/env bash
# Mosaro native on Wayland: a headless sway, the Wayland clipboard (wl-copy)
# and key presses through the virtual keyboard (wtype). Real screens ripped in
# both modes give the same mosaro.bin and tiles.bin as the same rips on X11,
# and the title (read from sway's tree) counts the tile set's blocks. sway
# refuses to run as root, so as root the compositor and Mosaro run as nobody.
source "$(dirname "$0")/lib.sh"
chmod 755 "$WORK"
runtime=$WORK/runtime
mkdir "$WORK/x11" "$WORK/wayland" "$runtime" "$WORK/home"
if ((EUID == 0)); then
    chown nobody "$WORK/wayland" "$runtime" "$WORK/home"
    as_user=(runuser -u nobody --)
else
    as_user=()
fi
chmod 700 "$runtime"
# as_wayland COMMAND...: COMMAND as the compositor's user, in its session.
as_wayland() {
    "${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$WORK/home" XDG_RUNTIME_DIR="$runtime" \
        WAYLAND_DISPLAY="${WAYLAND_SOCKET:-}" SWAYSOCK="${SWAYSOCK:-}" QT_QPA_PLATFORM=wayland "$@"
}

screens=(acid2 tearing trn-stress cpu-instrs acid2)
half_from=3 # the screens from this one on are ripped Half Aligned

# The same rips on X11, as the other end-to-end tests make them.
start_xvfb
start_mosaro "$WORK/x11"
for i in "${!screens[@]}"; do
    ((i == half_from)) && press Tab space shift+Tab
    put_on_clipboard "$(framed "$SCREENS/${screens[$i]}.png")"
    rip_into "$WORK/x11"
done
blocks=$(($(stat -c %s "$WORK/x11/tiles.bin") / 64))
wait_title "Mosaro - $blocks"

# The compositor, headless and drawn in software. Once it serves, it names its
# sockets through a FIFO, from the session it gives the programs it starts.
mkfifo -m 666 "$WORK/sway-ready"
exec 5<>"$WORK/sway-ready"  # open without waiting for the writer
printf 'exec sh -c %s\n' "'echo \"\$WAYLAND_DISPLAY \$SWAYSOCK\" >$WORK/sway-ready'" >"$WORK/sway.conf"
chmod 644 "$WORK/sway.conf"
"${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$WORK/home" XDG_RUNTIME_DIR="$runtime" \
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    sway -c "$WORK/sway.conf" >"$WORK/sway.log" 2>&1 &
PIDS+=($!)
read -r -t 30 -u 5 WAYLAND_SOCKET SWAYSOCK ||
    fail "sway did not start: $(tail -n 5 "$WORK/sway.log")"

# The window's title, from sway's tree.
wayland_title() {
    as_wayland swaymsg -t get_tree | python3 -c '
import json, sys
def titles(node):
    if node.get("name", "") and node.get("name", "").startswith("Mosaro"): yield node["name"]
    for child in node.get("nodes", []) + node.get("floating_nodes", []): yield from titles(child)
print(next(titles(json.load(sys.stdin)), ""))'
}

# A copy of the program that the compositor's user can reach wherever the
# build tree is (a clone under a private directory, say).
install -m 755 "$MOSARO" "$WORK/mosaro"
(cd "$WORK/wayland" && exec "${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$WORK/home" \
    XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$WAYLAND_SOCKET" QT_QPA_PLATFORM=wayland \
    "$WORK/mosaro") >"$WORK/mosaro-wayland.log" 2>&1 &
PIDS+=($!)
wait_title Mosaro wayland_title

# A new virtual keyboard's first keys can reach the window before its keymap
# does, and are lost: wtype waits a little before typing, and Rip is pressed
# again when no capture follows (ripping the same picture twice leaves both
# files as they were). Mosaro puts mosaro.bin in place by a rename: that
# event, seen through inotify, says the rip has written its capture.
wayland_keys() { as_wayland wtype -s 100 "$@"; }
wayland_rip() {
    local events=$WORK/rip-events line watch
    rm -f "$events"
    mkfifo "$events"
    inotifywait -m -e moved_to --format %f "$WORK/wayland" >"$events" 2>&1 &
    watch=$!
    PIDS+=($watch)
    exec 6<"$events"
    while read -r -t 20 -u 6 line && [[ $line != "Watches established." ]]; do :; done
    [[ ${line:-} == "Watches established." ]] || fail "inotifywait did not watch: ${line:-}"
    for _ in $(seq 5); do
        wayland_keys -k space
        while read -r -t 10 -u 6 line; do
            if [[ $line == mosaro.bin ]]; then
                exec 6<&-
                kill "$watch" && wait "$watch" 2>/dev/null || true
                return
            fi
        done
    done
    fail "Rip on Wayland wrote no capture file: $(tail -n 3 "$WORK/mosaro-wayland.log")"
}
# wl-copy returns once the compositor has taken its selection (it goes to the
# background only then), so the clipboard is checked once, not waited for.
wayland_clipboard() {
    as_wayland wl-copy -t image/png <"$1" 2>>"$WORK/wl-copy.log"
    as_wayland wl-paste -l 2>/dev/null | grep -qx image/png ||
        fail "wl-copy did not take the clipboard: $(tail -n 3 "$WORK/wl-copy.log")"
}

for i in "${!screens[@]}"; do
    if ((i == half_from)); then
        # Not safe to press twice: the next rip's size says whether it took.
        wayland_keys -k Tab -k space -M shift -k Tab -m shift
        half=true
    fi
    wayland_clipboard "$(framed "$SCREENS/${screens[$i]}.png")"
    wayland_rip
    if ((i == half_from)); then
        [[ $(stat -c %s "$WORK/wayland/mosaro.bin") == 5184 ]] ||
            fail "Half Aligned did not take on Wayland (mosaro.bin is $(stat -c %s "$WORK/wayland/mosaro.bin") bytes)"
    fi
done
wait_title "Mosaro - $blocks" wayland_title
cmp "$WORK/x11/tiles.bin" "$WORK/wayland/tiles.bin" || fail "tiles.bin differs from X11's"
cmp "$WORK/x11/mosaro.bin" "$WORK/wayland/mosaro.bin" || fail "mosaro.bin differs from X11's"

# Watching on Wayland: a second Mosaro, started with --watch, rips the
# picture on the clipboard, then each new one that wl-copy offers, once,
# with no key press (the same picture twice in a row is not ripped again),
# into the files mosaro-rip makes of the same pictures.
as_wayland swaymsg '[title="^Mosaro"] kill' >/dev/null
wait_title "" wayland_title
mkdir "$WORK/watch" "$WORK/watch-run"
[[ $EUID == 0 ]] && chown nobody "$WORK/watch"
count_captures "$WORK/watch"
(cd "$WORK/watch" && exec "${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$WORK/home" \
    XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$WAYLAND_SOCKET" QT_QPA_PLATFORM=wayland \
    "$WORK/mosaro" --watch) >"$WORK/mosaro-watch.log" 2>&1 &
PIDS+=($!)
watched=("$(framed "$SCREENS/${screens[-1]}.png")")
last=${screens[-1]}
wait_captures 1 "$WORK/mosaro-watch.log"
for name in tearing acid2 acid2 trn-stress; do
    picture=$(framed "$SCREENS/$name.png")
    wayland_clipboard "$picture"
    [[ $name == "$last" ]] && continue
    last=$name
    watched+=("$picture")
    wait_captures ${#watched[@]} "$WORK/mosaro-watch.log"
done
! more_captures || fail "watching on Wayland ripped a picture twice"
"$MOSARO_RIP" -C "$WORK/watch-run" "${watched[@]}" >/dev/null
cmp "$WORK/watch/tiles.bin" "$WORK/watch-run/tiles.bin" || fail "watching on Wayland: tiles.bin differs from mosaro-rip's"
wait_title "Mosaro - $(($(stat -c %s "$WORK/watch-run/tiles.bin") / 64))" wayland_title
echo "wayland: ${#screens[@]} rips, $blocks blocks, the same files as on X11; ${#watched[@]} pictures watched"
