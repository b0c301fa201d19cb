#!/usr/bin/env bash
# Whole processes, timed from outside: mosaro-rip --align auto --level over a
# recording of real play, with and without --sprites, alternately, 5 times
# each. Prints both medians and their ratio.
#   bash bench/sprites.sh [BUILD_DIR] [PLAY]   (PLAY: as record_frames takes)
set -euo pipefail
build=${1:-build}
play=${2:-rex-runner}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/frames"
"$build/tests/record_frames" "$play" "$work/frames" >/dev/null
files=("$work"/frames/*.png)

source "$(dirname "$0")/timing.sh"
fresh() { rm -rf "$work/out" && mkdir "$work/out"; }

level=() sprites=()
for _ in 1 2 3 4 5; do
    fresh
    level+=("$(seconds "$build/mosaro-rip" --bare -C "$work/out" --align auto \
        --level "$work/out/level" "${files[@]}")")
    fresh
    sprites+=("$(seconds "$build/mosaro-rip" --bare -C "$work/out" --align auto \
        --level "$work/out/level" --sprites "$work/out/sprites" "${files[@]}")")
done
l=$(median "${level[@]}") s=$(median "${sprites[@]}")
awk -v play="$play" -v n="${#files[@]}" -v l="$l" -v s="$s" \
    'BEGIN { printf "%s: %d frames; --align auto --level %s s, with --sprites %s s: %.2f x\n", play, n, l, s, s / l }'
