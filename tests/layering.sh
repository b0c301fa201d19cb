#!/usr/bin/env bash
# Each library may include only the libraries below it; an include that reaches
# sideways or up fails this test and is named.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
declare -A forbidden=(
  [io]="capture reading tileset level rip app"
  [capture]="reading tileset level rip app"
  [reading]="tileset level rip app"
  [tileset]="capture reading level rip app"
  [level]="capture reading tileset rip app"
  [rip]="app"
  [app]="rip level"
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
[ $status -eq 0 ] && echo "layering: io < capture < reading < rip, app; io < tileset < rip, app; io < level < rip; no include crosses it"
exit $status
