#!/usr/bin/env bash
# Writes what mosaro-rip makes of the rip, align and level benchmarks' file
# sets into OUT: the lines, mosaro.bin, tiles.bin and the level's files, so
# that two builds can be compared with `diff -r`. A change that should keep
# every output byte runs it before and after.
#   bash bench/same_output.sh BUILD_DIR OUT [COUNT]
set -euo pipefail
build=$(cd "${1:?BUILD_DIR}" && pwd)
mkdir -p "${2:?OUT}"
out=$(cd "$2" && pwd)
count=${3:-1000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/bench/make_screenshots" shots "$count"
"$build/bench/make_screenshots" --level views "$count"

run() { # run NAME FILES OPTIONS...: a fresh tile set each time
    local name=$1 files=$2
    shift 2
    mkdir -p "$out/$name"
    local status=0
    "$build/mosaro-rip" --bare -C "$out/$name" "$@" "$files"/*.png \
        >"$out/$name/lines" 2>"$out/$name/problems" || status=$?
    echo "$status" >"$out/$name/status"
}
run plain shots
run plain-one shots --jobs 1
run half shots --half-aligned
run auto shots --align auto
run auto-one shots --align auto --jobs 1
# The map is written here and moved, so that its line names it the same way each time.
for name in level level-one; do
    mkdir -p "$name"
    jobs=()
    [[ $name == level-one ]] && jobs=(--jobs 1)
    run "$name" views --align auto "${jobs[@]}" --level "$name/map"
    mv "$name"/map* "$out/$name/"
done
echo "written to $out"
