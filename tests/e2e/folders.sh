#!/usr/bin/env bash
# Started as the desktop entry says, Mosaro writes into a folder of its own
# under the user's pictures, made on first use, not into the home folder
# where the launcher starts it. Started from a shell, it writes into the
# working directory, as always.
source "$(dirname "$0")/lib.sh"
entry=$(dirname "$0")/../../packaging/mosaro.desktop
start_xvfb
home=$WORK/home
mkdir -p "$home" "$WORK/shell"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
read -r -a command <<<"$exec_line"
[[ ${command[0]} == mosaro ]] || fail "the desktop entry runs ${command[0]}"
command[0]=$MOSARO

put_on_clipboard "$(framed "$SCREENS/acid2.png")"
(cd "$home" && exec env -u XDG_CONFIG_HOME -u XDG_PICTURES_DIR HOME="$home" "${command[@]}") \
    >"$WORK/mosaro.log" 2>&1 &
PIDS+=($!)
MOSARO_PID=$!
WID=$(main_window "$MOSARO_PID") ||
    fail "no Mosaro window: $(cat "$WORK/mosaro.log")"
rip_into "$home/Pictures/Mosaro"
[[ -f "$home/Pictures/Mosaro/tiles.bin" ]] || fail "no tiles.bin in the folder of its own"
[[ ! -e "$home/mosaro.bin" && ! -e "$home/tiles.bin" ]] || fail "the menu's Mosaro wrote into the home folder"
kill "$MOSARO_PID"

start_mosaro "$WORK/shell"
rip_into "$WORK/shell"
[[ -f "$WORK/shell/tiles.bin" ]] || fail "a shell's Mosaro wrote no tiles.bin where it was started"
echo "folders: the menu's Mosaro in its own folder, a shell's where it was started"
