#!/usr/bin/env bash
# Converts the fixture in three ways, compares each result byte for byte with the checked-in
# file, then has POV-Ray parse and render a scene that includes it.
set -euo pipefail
convert=$1 data=$2 povray=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

check() {  # expected-file, options...
  local expected=$1
  shift
  "$convert" "$@" "$data/solids.slp" "$work/$expected"
  cmp "$data/$expected" "$work/$expected"
}
check solids_flat.pov
check solids_smooth.pov --smooth
check solids_rotated.pov --rotate --manip "texture { finish { phong 0.5 } }"

# A comma locale changes nothing in the file.
LC_ALL=de_DE.UTF-8 "$convert" --smooth "$data/solids.slp" "$work/german.pov"
cmp "$data/solids_smooth.pov" "$work/german.pov"

if [ -z "$povray" ] || [ ! -x "$povray" ]; then
  echo "povray is not installed: it is needed to prove that the output renders" >&2
  exit 1
fi
for variant in solids_flat solids_smooth solids_rotated; do
  cp "$data/$variant.pov" "$work/solids.inc"
  cp "$data/scene.pov" "$work/scene.pov"
  (cd "$work" && HOME="$work" "$povray" +Iscene.pov +Oscene.png +W64 +H48 -D +FN \
      > "$variant.log" 2>&1) || { cat "$work/$variant.log"; exit 1; }
  [ -s "$work/scene.png" ] || { echo "no image for $variant"; exit 1; }
  # A parse warning would mean the include is not what POV-Ray expects.
  if grep -E "Parse Warning|Possible Parse Error" "$work/$variant.log"; then exit 1; fi
  rm "$work/scene.png"
done
echo "end to end: 3 conversions matched, 3 scenes rendered"
