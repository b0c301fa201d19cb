#!/usr/bin/env bash
# Whole processes, timed from outside: mosaro-rip reading a 1080-line H.264
# recording of real play (crf 23, the display at 7.5x between black bars)
# against ffmpeg decoding the same file alone, alternately, 3 times each;
# then with --align auto --level. Prints the medians, their ratios, and the
# plain rip's largest resident memory.
#   bash bench/video.sh [BUILD_DIR] [MINUTES] [memory]   (10 minutes unless told)
# With "memory", only the plain rip's largest resident memory, in one run.
set -euo pipefail
build=${1:-build}
minutes=${2:-10}
only=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/frames"
# One minute of play at 60 frames a second, looped to the length asked for
# without coding it again.
"$build/tests/record_frames" rex-runner "$work/frames" 3600 >/dev/null
ffmpeg -loglevel error -framerate 60 -i "$work/frames/rex-runner-%05d.png" \
    -vf scale=1200:1080:flags=neighbor,pad=1920:1080:360:0:black \
    -c:v libx264 -pix_fmt yuv420p -crf 23 "$work/minute.mp4"
ffmpeg -loglevel error -stream_loop $((minutes - 1)) -i "$work/minute.mp4" -c copy "$work/play.mp4"
rm -rf "$work/frames"

source "$(dirname "$0")/timing.sh"
fresh() { rm -rf "$work/out" && mkdir "$work/out"; }
if [[ $only == memory ]]; then
    fresh
    kb=$( { /usr/bin/time -f %M "$build/mosaro-rip" -C "$work/out" "$work/play.mp4" >/dev/null; } 2>&1)
    echo "$minutes min at 1080 lines: mosaro-rip used $((kb / 1024)) MB at most"
    exit 0
fi
median3() { printf '%s\n' "$@" | sort -n | sed -n 2p; }

decode=() rip=() level=()
for _ in 1 2 3; do
    decode+=("$(seconds ffmpeg -threads 0 -i "$work/play.mp4" -f null -)")
    fresh
    rip+=("$(seconds "$build/mosaro-rip" -C "$work/out" "$work/play.mp4")")
done
fresh
memory=$( { /usr/bin/time -f %M "$build/mosaro-rip" -C "$work/out" "$work/play.mp4" >/dev/null; } 2>&1)
for _ in 1 2 3; do
    fresh
    level+=("$(seconds "$build/mosaro-rip" -C "$work/out" --align auto --level "$work/out/map" \
        "$work/play.mp4")")
done
d=$(median3 "${decode[@]}") r=$(median3 "${rip[@]}") l=$(median3 "${level[@]}")
awk -v m="$minutes" -v d="$d" -v r="$r" -v l="$l" -v kb="$memory" \
    'BEGIN { printf "%d min at 1080 lines: ffmpeg decoding %s s; mosaro-rip %s s (%.2f x, %d MB at most); --align auto --level %s s (%.2f x)\n", m, d, r, r / d, kb / 1024, l, l / d }'
