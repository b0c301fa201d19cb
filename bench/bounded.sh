#!/usr/bin/env bash
# What hostile or long inputs cost, as whole processes measured by
# /usr/bin/time (seconds and peak resident memory), on two cores:
# - --align auto --level on 1, 10 and 60 minutes of a 1080-line recording of
#   real play (rex-runner, H.264 crf 23, the display at 7.5x between bars);
# - a video of 8192 x 8192 frames (refused at its header);
# - a PNG file with a 1 GB tEXt chunk;
# - an hour of a still 1080-line frame, against ffmpeg -f null.
#   bash bench/bounded.sh [BUILD_DIR]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cores=(taskset -c 0,1)
measure() { # measure LABEL COMMAND...: "LABEL: S s, M MB"
    local label=$1
    shift
    /usr/bin/time -o "$work/time" -f '%e %M' "${cores[@]}" "$@" >/dev/null 2>"$work/err" || true
    read -r seconds kb < <(tail -n 1 "$work/time")
    echo "$label: $seconds s, $((kb / 1024)) MB"
}

mkdir "$work/frames" "$work/out"
"$build/tests/record_frames" rex-runner "$work/frames" 3600 >/dev/null
ffmpeg -loglevel error -framerate 60 -i "$work/frames/rex-runner-%05d.png" \
    -vf scale=1200:1080:flags=neighbor,pad=1920:1080:360:0:black \
    -c:v libx264 -pix_fmt yuv420p -crf 23 "$work/1.mp4"
ffmpeg -loglevel error -stream_loop 9 -i "$work/1.mp4" -c copy "$work/10.mp4"
ffmpeg -loglevel error -stream_loop 59 -i "$work/1.mp4" -c copy "$work/60.mp4"
for minutes in 1 10 60; do
    rm -rf "$work/out" && mkdir "$work/out"
    measure "--align auto --level, $minutes min at 1080 lines" \
        "$build/mosaro-rip" -C "$work/out" --align auto --level "$work/out/level" "$work/$minutes.mp4"
done

ffmpeg -loglevel error -f lavfi -i color=gray:s=8192x8192 -frames:v 10 -c:v ffv1 "$work/huge.mkv"
measure "an 8192 x 8192 video of 10 frames" "$build/mosaro-rip" -C "$work/out" "$work/huge.mkv"

python3 - "$work/text.png" "$build/../tests/data/screens/acid2.png" <<'PY'
import struct, sys, zlib
out, screen = sys.argv[1], open(sys.argv[2], 'rb').read()
length = 1 << 30
with open(out, 'wb') as f:
    f.write(screen[:33])
    f.write(struct.pack('>I', length) + b'tEXt')
    crc = zlib.crc32(b'tEXt')
    zeros = bytes(1 << 20)
    for _ in range(length >> 20):
        f.write(zeros)
        crc = zlib.crc32(zeros, crc)
    f.write(struct.pack('>I', crc & 0xffffffff))
    f.write(screen[33:])
PY
measure "a PNG file with a 1 GB tEXt chunk" "$build/mosaro-rip" -C "$work/out" "$work/text.png"
rm -f "$work/text.png"

ffmpeg -loglevel error -loop 1 -framerate 30 -i "$work/frames/rex-runner-01000.png" -t 3600 \
    -vf scale=1200:1080:flags=neighbor,pad=1920:1080:360:0:black \
    -c:v libx264 -pix_fmt yuv420p -crf 23 -preset veryfast "$work/still.mkv"
measure "ffmpeg -f null, an hour of a still frame" ffmpeg -loglevel error -threads 2 -i "$work/still.mkv" -f null -
measure "mosaro-rip, the same hour" "$build/mosaro-rip" -C "$work/out" "$work/still.mkv"
