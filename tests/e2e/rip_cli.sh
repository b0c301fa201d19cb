#!/usr/bin/env bash
# mosaro-rip against the window: the real screenshots ripped from files with
# --bare give the same tile set as their framed versions ripped through the X11
# clipboard; enlargements made by ImageMagick rip as the originals, a smoothed
# one is refused; the sheet, read back by ImageMagick, encodes to tiles.bin.
source "$(dirname "$0")/lib.sh"
here=$(dirname "$0")
MOSARO_RIP=${MOSARO_RIP:?set MOSARO_RIP to the mosaro-rip binary}
start_xvfb
mkdir "$WORK/window" "$WORK/files"
start_mosaro "$WORK/window"
shots=()
for png in "$SCREENS"/*.png; do
    shots+=("$png")
    put_on_clipboard "$(framed "$png")"
    rip_into "$WORK/window"
done
(cd "$WORK/files" && "$MOSARO_RIP" --bare "${shots[@]}") >"$WORK/out.txt" 2>"$WORK/err.txt" ||
    fail "mosaro-rip failed: $(cat "$WORK/err.txt")"
[[ ! -s "$WORK/err.txt" ]] || fail "a progress bar or a problem where no terminal is: $(cat "$WORK/err.txt")"
count=$(($(stat -c %s "$WORK/files/tiles.bin") / 64))
wait_title "Mosaro - $count"
cmp "$WORK/window/tiles.bin" "$WORK/files/tiles.bin" || fail "the two tile sets differ"
cmp "$WORK/window/mosaro.bin" "$WORK/files/mosaro.bin" || fail "the two captures differ"
[[ $(tail -n 1 "$WORK/out.txt") == "Ripped ${#shots[@]} of ${#shots[@]} files: $count new blocks, $count in the tile set" ]] ||
    fail "summary: $(tail -n 1 "$WORK/out.txt")"

# Enlargements as emulators save them, framed or bare.
shot=$SCREENS/trn-stress.png
mkdir "$WORK/1x"
"$MOSARO_RIP" -C "$WORK/1x" --bare "$shot" >/dev/null
for scale in 2 3; do
    convert "$shot" -sample "${scale}00%" "$WORK/${scale}x.png"
    mkdir "$WORK/bare$scale" "$WORK/framed$scale"
    "$MOSARO_RIP" -C "$WORK/bare$scale" --bare "$WORK/${scale}x.png" >/dev/null || fail "${scale}x refused"
    "$MOSARO_RIP" -C "$WORK/framed$scale" "$(framed "$WORK/${scale}x.png")" >/dev/null ||
        fail "framed ${scale}x refused"
    cmp "$WORK/1x/tiles.bin" "$WORK/bare$scale/tiles.bin" || fail "${scale}x differs from 1x"
    cmp "$WORK/1x/tiles.bin" "$WORK/framed$scale/tiles.bin" || fail "framed ${scale}x differs from 1x"
done
# Smoothed by ImageMagick's own filter: read from its cells' middles.
convert "$shot" -resize 200% "$WORK/smooth.png"
mkdir "$WORK/smooth"
"$MOSARO_RIP" -C "$WORK/smooth" --bare "$WORK/smooth.png" >/dev/null || fail "the smoothed 2x refused"
cmp "$WORK/1x/tiles.bin" "$WORK/smooth/tiles.bin" || fail "the smoothed 2x differs from 1x"
# Blurred past what undoing a scaler's blend can read.
convert "$shot" -resize 200% -blur 0x1 "$WORK/smooth.png"
status=0
"$MOSARO_RIP" -C "$WORK/1x" --bare "$WORK/smooth.png" >/dev/null 2>"$WORK/err.txt" || status=$?
[[ $status == 1 ]] || fail "a smoothed enlargement gave status $status"
grep -q "^$WORK/smooth.png: skipped: [0-9]* of its 23040 cells are doubtful, too many to read the display right" "$WORK/err.txt" ||
    fail "no reason for the smoothed enlargement: $(cat "$WORK/err.txt")"
cmp "$WORK/1x/tiles.bin" "$WORK/bare2/tiles.bin" || fail "the refused file changed the tile set"

# The sheet, decoded by ImageMagick and encoded again from the tile format alone.
"$MOSARO_RIP" -C "$WORK/files" --sheet "$WORK/sheet.png" --columns 1 >/dev/null
convert "$WORK/sheet.png" -depth 8 "pgm:$WORK/sheet.pgm"
python3 "$here/expected_tiles.py" "$WORK/from-sheet.bin" "all:$WORK/sheet.pgm" >/dev/null
cmp "$WORK/from-sheet.bin" "$WORK/files/tiles.bin" || fail "the sheet does not encode to tiles.bin"
[[ $(identify -format '%w x %h' "$WORK/sheet.png") == "16 x $((16 * count))" ]] || fail "sheet size"

# On a terminal the run draws a progress bar and clears it at the end.
mkdir "$WORK/tty"
script -qec "'$MOSARO_RIP' -C '$WORK/tty' --bare '${shots[0]}' '${shots[1]}'" /dev/null >"$WORK/tty.txt"
grep -q $'\r\[#\{20\} \{20\}\] 1/2 files' "$WORK/tty.txt" || fail "no progress bar on a terminal"
cmp "$WORK/tty/tiles.bin" <(head -c "$(stat -c %s "$WORK/tty/tiles.bin")" "$WORK/files/tiles.bin") ||
    fail "the terminal run ripped differently"

status=0
"$MOSARO_RIP" --frame 1,2 x.png 2>/dev/null || status=$?
[[ $status == 2 ]] || fail "a usage error gave status $status"
echo "rip_cli: ok (${#shots[@]} screenshots, $count blocks)"
