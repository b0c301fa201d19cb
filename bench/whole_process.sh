#!/usr/bin/env bash
# Whole processes, timed from outside: mosaro-rip --bare over the rip
# benchmark's 1,000 files against the reference that only decodes them
# (bench/pngdecode.c, one core), alternately, 5 times each. Prints both
# medians and their ratio, and checks that the run on every core wrote the
# same bytes as a run on one.
#   bash bench/whole_process.sh [BUILD_DIR] [COUNT]
set -euo pipefail
build=${1:-build}
count=${2:-1000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/make_screenshots" "$work/shots" "$count"
files=("$work"/shots/*.png)

rip() { # rip DIR [OPTIONS...]: a fresh tile set each time
    local dir=$1
    shift
    rm -rf "$dir" && mkdir "$dir"
    "$build/mosaro-rip" --bare -C "$dir" "$@" "${files[@]}" >"$dir.out"
}
source "$(dirname "$0")/timing.sh"

rip "$work/one" --jobs 1
rip "$work/every"
for file in tiles.bin mosaro.bin; do
    cmp "$work/one/$file" "$work/every/$file" || { echo "$file differs from the one-core run" >&2; exit 1; }
done
cmp "$work/one.out" "$work/every.out" || { echo "the lines differ from the one-core run" >&2; exit 1; }

# Only the two programs are timed: each rip starts from an empty directory
# made before, and both print to /dev/null.
reference=() ripped=()
for _ in 1 2 3 4 5; do
    reference+=("$(seconds "$build/bench/pngdecode" "${files[@]}")")
    rm -rf "$work/timed" && mkdir "$work/timed"
    ripped+=("$(seconds "$build/mosaro-rip" --bare -C "$work/timed" "${files[@]}")")
done
ref=$(median "${reference[@]}") rip=$(median "${ripped[@]}")
printf 'reference decode: %.3f s (median of 5)\n' "$ref"
printf 'mosaro-rip --bare: %.3f s (median of 5), %s processors\n' "$rip" "$(nproc)"
printf 'ratio: %.2f (target at most 0.8)\n' "$(awk -v a="$rip" -v b="$ref" 'BEGIN { print a / b }')"
