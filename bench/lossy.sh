#!/usr/bin/env bash
# A longplay's frames at 1080 lines: real screens enlarged 7.5 times between
# black bars (bilinear) and stretched to 16:9 (nearest), coded by H.264
# (crf 23) and decoded to PNG files. Times mosaro-rip on one core, which
# finds and reads each display, against the reference that only decodes the
# same files (pngdecode), alternately, 5 times each; medians and ratio.
#   bash bench/lossy.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
screens=$(cd "$(dirname "$0")/../tests/data/screens" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
i=0
for name in acid2 tearing trn-stress palettely mealybug-scy-change age-bg-lcdc \
    acid2-win-line-counter mealybug-obj-size-change; do
    i=$((i + 1))
    cp "$screens/$name.png" "$(printf '%s/screen%02d.png' "$work" $i)"
done
mkdir "$work/frames"
ffmpeg -loglevel error -framerate 2 -i "$work/screen%02d.png" \
    -vf "scale=1200:1080:flags=bilinear,pad=1920:1080:360:0:black" \
    -c:v libx264 -pix_fmt yuv420p -crf 23 "$work/pillarbox.mp4"
ffmpeg -loglevel error -framerate 2 -i "$work/screen%02d.png" -vf "scale=1920:1080:flags=neighbor" \
    -c:v libx264 -pix_fmt yuv420p -crf 23 "$work/wide.mp4"
ffmpeg -loglevel error -i "$work/pillarbox.mp4" "$work/frames/a%02d.png"
ffmpeg -loglevel error -i "$work/wide.mp4" "$work/frames/b%02d.png"
files=("$work"/frames/*.png)

source "$(dirname "$0")/timing.sh"
decode=() rip=()
for _ in 1 2 3 4 5; do
    decode+=("$(seconds "$build/bench/pngdecode" "${files[@]}")")
    rm -rf "$work/out" && mkdir "$work/out"
    rip+=("$(seconds "$build/mosaro-rip" --jobs 1 -C "$work/out" "${files[@]}")")
done
d=$(median "${decode[@]}") r=$(median "${rip[@]}")
awk -v n="${#files[@]}" -v d="$d" -v r="$r" \
    'BEGIN { printf "%d frames of 1920 x 1080: decoding %s s, mosaro-rip %s s: %.2f x\n", n, d, r, r / d }'
