#!/usr/bin/env bash
# Videos of real play read directly: 240 frames that the headless emulator
# drew, coded losslessly (FFV1 in mkv, frames in colour) and lossily (H.264
# crf 23 at 3x, and at 1080 lines between black bars), give the same tile
# set as the same frames decoded by ffmpeg into PNG files, and the same map
# with --align auto --level; the lossless one also the tile set of the
# emulator's frames themselves. Frames shown twice
# are repeats. Damaged videos and files that are no video are skipped with
# their reason, and the run goes on to the picture after them.
source "$(dirname "$0")/lib.sh"
MOSARO_RIP=${MOSARO_RIP:?set MOSARO_RIP to the mosaro-rip binary}
RECORD_FRAMES=${RECORD_FRAMES:?set RECORD_FRAMES to the record_frames binary}
frames=240
mkdir "$WORK/frames" "$WORK/truth"
"$RECORD_FRAMES" rex-runner "$WORK/frames" $frames >/dev/null
"$MOSARO_RIP" -C "$WORK/truth" "$WORK"/frames/*.png >/dev/null || fail "the frames were not ripped"

code() { # code NAME FFMPEG-OPTIONS...: the frames as a 60 frames/s video
    local name=$1
    shift
    ffmpeg -loglevel error -framerate 60 -i "$WORK/frames/rex-runner-%05d.png" "$@" "$WORK/$name" ||
        fail "ffmpeg could not code $name"
}
code lossless.mkv -c:v ffv1
code 3x.mp4 -vf scale=480:432:flags=neighbor -c:v libx264 -pix_fmt yuv420p -crf 23
code 1080.mp4 -vf scale=1200:1080:flags=neighbor,pad=1920:1080:360:0:black \
    -c:v libx264 -pix_fmt yuv420p -crf 23

for video in lossless.mkv 3x.mp4 1080.mp4; do
    mkdir "$WORK/$video.png" "$WORK/$video.files" "$WORK/$video.direct"
    ffmpeg -loglevel error -i "$WORK/$video" "$WORK/$video.png/frame%05d.png"
    "$MOSARO_RIP" -C "$WORK/$video.files" "$WORK/$video.png"/*.png >/dev/null ||
        fail "$video: its frames as files were not all ripped"
    "$MOSARO_RIP" -C "$WORK/$video.direct" "$WORK/$video" >"$WORK/out.txt" 2>"$WORK/err.txt" ||
        fail "$video was not ripped: $(cat "$WORK/err.txt")"
    cmp -s "$WORK/$video.files/tiles.bin" "$WORK/$video.direct/tiles.bin" ||
        fail "$video: the tile set differs from its frames' as files"
    summary=$(tail -n 1 "$WORK/out.txt")
    [[ $summary == "Ripped "*" of $frames files: "* ]] || fail "$video: $summary"
    grep -q "^$WORK/$video@00:00:01.000: " "$WORK/out.txt" || fail "$video: no line names frame 60 by its time"
done
# A session: the video registered on one map as its frames as files are.
mkdir "$WORK/session.files" "$WORK/session.direct"
"$MOSARO_RIP" -C "$WORK/session.files" --align auto --level "$WORK/session.files/map" \
    "$WORK/1080.mp4.png"/*.png >/dev/null || fail "the session of files was not ripped"
"$MOSARO_RIP" -C "$WORK/session.direct" --align auto --level "$WORK/session.direct/map" \
    "$WORK/1080.mp4" >/dev/null || fail "the session of the video was not ripped"
for file in tiles.bin map.tmx map.png; do
    cmp -s "$WORK/session.files/$file" "$WORK/session.direct/$file" ||
        fail "--align auto --level: the video's $file differs from its frames' as files"
done
cmp -s "$WORK/truth/tiles.bin" "$WORK/lossless.mkv.direct/tiles.bin" ||
    fail "the lossless video's tile set is not the emulator frames'"
grep -q "(display at 360,0 in 1920 x 1080, 7.5x)" "$WORK/out.txt" || fail "1080: $(head -n 1 "$WORK/out.txt")"

# Every frame shown twice: the second time a repeat, not ripped again.
code twice.mkv -vf fps=120 -c:v ffv1
mkdir "$WORK/twice"
"$MOSARO_RIP" -C "$WORK/twice" "$WORK/twice.mkv" >"$WORK/out.txt" || fail "twice.mkv was not ripped"
cmp -s "$WORK/truth/tiles.bin" "$WORK/twice/tiles.bin" || fail "twice.mkv: another tile set"
repeats=$(grep -c ": a repeat of the frame before$" "$WORK/out.txt")
((repeats >= frames)) || fail "twice.mkv: $repeats repeats"
[[ $(tail -n 1 "$WORK/out.txt") == *"; $repeats frames the same as the one before, not ripped again" ]] ||
    fail "twice.mkv: $(tail -n 1 "$WORK/out.txt")"

# Damaged videos, and files that are none, each before a good picture.
code whole.mkv -vf scale=480:432:flags=neighbor -c:v libx264 -pix_fmt yuv420p -crf 23 -g 60
size=$(stat -c %s "$WORK/whole.mkv")
head -c $((size / 2)) "$WORK/whole.mkv" >"$WORK/cut.mkv"
head -c $((size / 2)) "$WORK/3x.mp4" >"$WORK/cut.mp4"
cp "$WORK/whole.mkv" "$WORK/holed.mkv"
printf '%*s' 4000 '' | tr ' ' 'Z' | dd of="$WORK/holed.mkv" bs=1 seek=$((size / 3)) conv=notrunc status=none
ffmpeg -loglevel error -f lavfi -i sine=duration=1 "$WORK/sound.wav"
ffmpeg -loglevel error -f lavfi -i sine=duration=1 -c:a libvorbis "$WORK/sound.mka"
echo "a shot list, not a video" >"$WORK/notes.mp4"
good=$SCREENS/acid2.png
declare -A reasons=(
    [cut.mp4]="cut.mp4: skipped: a video that cannot be read: "
    [cut.mkv]="cut.mkv@*: skipped: a damaged stretch of the video: "
    [holed.mkv]="holed.mkv@*: skipped: a damaged stretch of the video: *"
    [sound.wav]="sound.wav: skipped: a file with no video in it"
    [sound.mka]="sound.mka: skipped: a file with no video in it"
    [notes.mp4]="notes.mp4: skipped: neither a PNG picture nor a video"
)
for bad in "${!reasons[@]}"; do
    rm -rf "$WORK/bad" && mkdir "$WORK/bad"
    status=0
    "$MOSARO_RIP" -C "$WORK/bad" --bare "$WORK/$bad" "$good" >"$WORK/out.txt" 2>"$WORK/err.txt" || status=$?
    ((status == 1)) || fail "$bad: exit status $status"
    # shellcheck disable=SC2053 # the reasons are patterns
    [[ $(head -n 1 "$WORK/err.txt") == "$WORK/"${reasons[$bad]}* ]] || fail "$bad: $(cat "$WORK/err.txt")"
    grep -q "^$good: " "$WORK/out.txt" || fail "$bad: the picture after it was not ripped"
done
# What a video damaged in the middle gives is all of the real play: nothing
# of the damage, and most of the rest.
mkdir "$WORK/holed"
"$MOSARO_RIP" -C "$WORK/holed" "$WORK/holed.mkv" >/dev/null 2>&1 || true
python3 - "$WORK/truth/tiles.bin" "$WORK/holed/tiles.bin" <<'PY' || fail "holed.mkv: blocks the play never showed"
import sys
def blocks(path):
    data = open(path, 'rb').read()
    return [data[i:i + 64] for i in range(0, len(data), 64)]
truth, holed = set(blocks(sys.argv[1])), blocks(sys.argv[2])
wrong = [b for b in holed if b not in truth]
print(f"holed.mkv: {len(holed)} blocks, {len(wrong)} not of the play", file=sys.stderr)
sys.exit(1 if wrong or len(holed) * 2 < len(truth) else 0)
PY
echo "video_file: $frames frames of real play; lossless, 3x and 1080 H.264 read directly as from PNG files"
