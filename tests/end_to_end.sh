#!/usr/bin/env bash
# Converts the fixtures in several ways, compares each result byte for byte with the checked-in
# file, then has POV-Ray parse and render a scene that includes it.
set -euo pipefail
convert=$1 data=$2 povray=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

check() {  # input, expected-file, options...
  local input=$1 expected=$2
  shift 2
  "$convert" "$@" "$data/$input" "$work/$expected"
  cmp "$data/$expected" "$work/$expected"
}
check solids.slp solids_flat.pov
check solids.slp solids_smooth.pov --smooth
check solids.slp solids_rotated.pov --rotate --manip "texture { finish { phong 0.5 } }"
# LF line ends, integer coordinates, a colour with two blanks and a trailing one, an empty last line.
check unix.slp unix_flat.pov
check unix.slp unix_smooth.pov --smooth

# A comma locale changes nothing in the file.
LC_ALL=de_DE.UTF-8 "$convert" --smooth "$data/solids.slp" "$work/german.pov"
cmp "$data/solids_smooth.pov" "$work/german.pov"

if [ -z "$povray" ] || [ ! -x "$povray" ]; then
  echo "povray is not installed: it is needed to prove that the output renders" >&2
  exit 1
fi
for variant in solids_flat solids_smooth solids_rotated unix_flat unix_smooth; do
  cp "$data/$variant.pov" "$work/solids.inc"
  cp "$data/scene.pov" "$work/scene.pov"
  (cd "$work" && HOME="$work" "$povray" +Iscene.pov +Oscene.png +W64 +H48 -D +FN \
      > "$variant.log" 2>&1) || { cat "$work/$variant.log"; exit 1; }
  [ -s "$work/scene.png" ] || { echo "no image for $variant"; exit 1; }
  # A parse warning would mean the include is not what POV-Ray expects.
  if grep -E "Parse Warning|Possible Parse Error" "$work/$variant.log"; then exit 1; fi
  rm "$work/scene.png"
done
echo "end to end: 5 conversions matched, 5 scenes rendered"
