#!/usr/bin/env bash
# Whole processes, timed from outside: mosaro-rip with --align auto --level
# over a recording of real play, against the plain rip of the same frames,
# alternately, 5 times each. Prints both medians and their ratio.
#   bash bench/session.sh [BUILD_DIR] [PLAY] [FRAMES]   (PLAY: a play of plays.h by name;
#   FRAMES: how many the play records, its own number unless told)
set -euo pipefail
build=${1:-build}
play=${2:-rex-runner}
source "$(dirname "$0")/timing.sh"
recorded "$build" "$play" "${3:-}"

plain() { "$build/mosaro-rip" --bare -C "$work/out" "${files[@]}"; }
session() {
    "$build/mosaro-rip" --bare -C "$work/out" --align auto --level "$work/out/level" "${files[@]}"
}
alternately plain session
awk -v play="$play" -v n="${#files[@]}" -v p="$first" -v s="$second" \
    'BEGIN { printf "%s: %d frames; plain rip %s s, --align auto --level %s s: %.2f x\n", play, n, p, s, s / p }'
