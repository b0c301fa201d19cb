#!/usr/bin/env bash
# Each library may include only the libraries below it; an include that reaches
# sideways or up fails this test and is named.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
declare -A forbidden=(
  [io]="capture reading video tileset level registration sprites rip app"
  [capture]="reading video tileset level registration sprites rip app"
  [reading]="video tileset level registration sprites rip app"
  [video]="reading tileset level registration sprites rip app"
  [tileset]="capture reading video level registration sprites rip app"
  [level]="capture reading video tileset registration sprites rip app"
  [registration]="capture reading video tileset level sprites rip app"
  [sprites]="reading video tileset level rip app"
  [rip]="app"
  [app]="rip level registration sprites video"
)
status=0
for library in "${!forbidden[@]}"; do
  for other in ${forbidden[$library]}; do
    if hits=$(grep -rn --include='*.h' --include='*.cpp' "#include \"$other/" "$root/$library"); then
      echo "$library must not include $other/:"
      echo "$hits"
      status=1
    fi
  done
done
[ $status -eq 0 ] && echo "layering: io < capture < reading, video < rip; reading < app; io < tileset < rip, app; io < level < rip; io < registration < rip; capture, registration < sprites < rip; no include crosses it"
exit $status
