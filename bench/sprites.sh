#!/usr/bin/env bash
# Whole processes, timed from outside: mosaro-rip --align auto --level over a
# recording of real play, with and without --sprites, alternately, 5 times
# each. Prints both medians and their ratio.
#   bash bench/sprites.sh [BUILD_DIR] [PLAY]   (PLAY: as record_frames takes)
set -euo pipefail
build=${1:-build}
play=${2:-rex-runner}
source "$(dirname "$0")/timing.sh"
recorded "$build" "$play"

level() {
    "$build/mosaro-rip" --bare -C "$work/out" --align auto --level "$work/out/level" "${files[@]}"
}
sprites() {
    "$build/mosaro-rip" --bare -C "$work/out" --align auto --level "$work/out/level" \
        --sprites "$work/out/sprites" "${files[@]}"
}
alternately level sprites
awk -v play="$play" -v n="${#files[@]}" -v l="$first" -v s="$second" \
    'BEGIN { printf "%s: %d frames; --align auto --level %s s, with --sprites %s s: %.2f x\n", play, n, l, s, s / l }'
