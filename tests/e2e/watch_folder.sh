#!/usr/bin/env bash
# mosaro-rip --watch DIR: five screenshots arrive in DIR, two copied, two
# written in place slowly (half, a second, the rest, a second, then closed),
# one renamed in. Each is ripped once, in the order it came, and the tile set
# is a plain run's over the same five (after a file named); a file there
# before is left alone.
# Ctrl+C (SIGINT) ends the run with the summary and status 0. Each arrival
# waits for the line of the one before.
source "$(dirname "$0")/lib.sh"
MOSARO_RIP=${MOSARO_RIP:?set MOSARO_RIP to the mosaro-rip binary}

watched=$WORK/shots out=$WORK/out plain=$WORK/plain
mkdir -p "$watched" "$out" "$plain"
cp "$SCREENS/acid2.png" "$watched/before.png"
names=(cpu-instrs tearing halt-bug trn-stress dmg-sound)
fifo=$WORK/lines
mkfifo "$fifo"
lines=()
# Waits for the next line of the run, up to a minute.
next_line() {
    local line
    IFS= read -r -t 60 line <&4 || fail "no line from mosaro-rip: $(cat "$WORK/err")"
    lines+=("$line")
    echo "$line"
}
# Writes $1 to $2 in two halves, a second apart, and closes it a second later.
slowly() {
    local size half
    size=$(stat -c %s "$1")
    half=$((size / 2))
    {
        head -c "$half" "$1"
        sleep 1
        tail -c +"$((half + 1))" "$1"
        sleep 1
    } >"$2"
}

# A file named is ripped first; its line says the watch is set, since the
# folder is watched from the run's start.
cp "$SCREENS/palettely.png" "$WORK/named.png"
(cd "$out" && exec "$MOSARO_RIP" --watch "$watched" "$WORK/named.png") >"$fifo" 2>"$WORK/err" &
rip=$!
PIDS+=($rip)
exec 4<"$fifo"
[[ $(next_line) == "$WORK/named.png: "* ]] || fail "the named file comes first: ${lines[*]}"
lines=()

cp "$SCREENS/${names[0]}.png" "$watched/1.png"
next_line >/dev/null
slowly "$SCREENS/${names[1]}.png" "$watched/2.png"
next_line >/dev/null
cp "$SCREENS/${names[2]}.png" "$watched/3.png"
next_line >/dev/null
cp "$SCREENS/${names[3]}.png" "$watched/.4.png.part"
mv "$watched/.4.png.part" "$watched/4.png"
next_line >/dev/null
slowly "$SCREENS/${names[4]}.png" "$watched/5.png"
next_line >/dev/null
kill -INT "$rip"
summary=$(next_line)
status=0
wait "$rip" || status=$?
((status == 0)) || fail "Ctrl+C ended the run with status $status: $(cat "$WORK/err")"
[[ $summary == "Ripped 6 of 6 files:"* ]] || fail "the summary: $summary"
for n in 1 2 3 4 5; do
    [[ ${lines[n - 1]} == "$watched/$n.png: "* ]] || fail "line $n: ${lines[n - 1]}"
done
grep -q before.png <<<"${lines[*]}" && fail "a file there before was ripped"

files=("$WORK/named.png")
for name in "${names[@]}"; do files+=("$SCREENS/$name.png"); done
(cd "$plain" && "$MOSARO_RIP" "${files[@]}" >/dev/null)
cmp -s "$out/tiles.bin" "$plain/tiles.bin" || fail "tiles.bin differs from a plain run's"
echo "watch_folder: 5 arrivals ripped in order, the summary on Ctrl+C"
