#!/usr/bin/env bash
# A recording of play into mosaro-rip: real screens scrolled a few pixels a
# frame, each frame shown twice, recorded losslessly by ffmpeg and streamed
# back as PNG pictures on standard input, give the same tile set as the frames
# ripped as files, and the repeated frames are not decoded again.
source "$(dirname "$0")/lib.sh"
MOSARO_RIP=${MOSARO_RIP:?set MOSARO_RIP to the mosaro-rip binary}
mkdir "$WORK/frames" "$WORK/files" "$WORK/stream"
frame=0
for png in "$SCREENS"/acid2.png "$SCREENS"/trn-stress.png; do
    for scroll in 0 1 2 3 5 8; do
        for _ in 1 2; do
            frame=$((frame + 1))
            convert "$png" -roll "+$scroll+$((scroll / 2))" "PNG24:$(printf '%s/frame%03d.png' "$WORK/frames" "$frame")"
        done
    done
done
ffmpeg -loglevel error -framerate 10 -i "$WORK/frames/frame%03d.png" -c:v ffv1 "$WORK/play.mkv" ||
    fail "ffmpeg could not record the frames"
"$MOSARO_RIP" -C "$WORK/files" --bare "$WORK"/frames/frame*.png >/dev/null ||
    fail "the frames as files were not ripped"
ffmpeg -loglevel error -i "$WORK/play.mkv" -f image2pipe -c:v png - |
    "$MOSARO_RIP" -C "$WORK/stream" --bare - >"$WORK/out.txt" 2>"$WORK/err.txt" ||
    fail "the stream was not ripped: $(cat "$WORK/err.txt")"
cmp "$WORK/files/tiles.bin" "$WORK/stream/tiles.bin" || fail "the stream's tile set differs from the files'"
cmp "$WORK/files/mosaro.bin" "$WORK/stream/mosaro.bin" || fail "the stream's last capture differs"
summary=$(tail -n 1 "$WORK/out.txt")
[[ $summary == "Ripped 12 of $frame files: "*"; 12 repeats of the picture before, not decoded again" ]] ||
    fail "summary: $summary"
grep -qx -- "-:2: a repeat of the picture before" "$WORK/out.txt" || fail "no repeat line: $(head -3 "$WORK/out.txt")"
echo "video: $frame frames through ffmpeg, the same tile set as the files"
