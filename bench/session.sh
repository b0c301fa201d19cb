#!/usr/bin/env bash
# Whole processes, timed from outside: mosaro-rip with --align auto --level
# over a recording of real play, against the plain rip of the same frames,
# alternately, 5 times each. Prints both medians and their ratio.
#   bash bench/session.sh [BUILD_DIR] [PLAY] [FRAMES]   (PLAY: a play of plays.h by name;
#   FRAMES: how many the play records, its own number unless told)
set -euo pipefail
build=${1:-build}
play=${2:-rex-runner}
frames=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/frames"
"$build/tests/record_frames" "$play" "$work/frames" ${frames:+"$frames"} >/dev/null
files=("$work"/frames/*.png)

source "$(dirname "$0")/timing.sh"
fresh() { rm -rf "$work/out" && mkdir "$work/out"; }

plain=() session=()
for _ in 1 2 3 4 5; do
    fresh
    plain+=("$(seconds "$build/mosaro-rip" --bare -C "$work/out" "${files[@]}")")
    fresh
    session+=("$(seconds "$build/mosaro-rip" --bare -C "$work/out" --align auto \
        --level "$work/out/level" "${files[@]}")")
done
p=$(median "${plain[@]}") s=$(median "${session[@]}")
awk -v play="$play" -v n="${#files[@]}" -v p="$p" -v s="$s" \
    'BEGIN { printf "%s: %d frames; plain rip %s s, --align auto --level %s s: %.2f x\n", play, n, p, s, s / p }'
