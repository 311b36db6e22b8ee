#!/usr/bin/env bash
# Converts the fixtures in several ways and the example model in two, compares each result byte
# for byte with the checked-in file, then has POV-Ray parse and render a scene that includes it.
# The example model must also be exactly what its generator draws.
set -euo pipefail
convert=$1 data=$2 examples=$3 generator=$4 povray=${5:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

check() {  # input, expected-file, options...
  local input=$1 expected=$2
  shift 2
  "$convert" "$@" "$input" "$work/$(basename "$expected")"
  cmp "$expected" "$work/$(basename "$expected")"
}
check "$data/solids.slp" "$data/solids_flat.pov"
check "$data/solids.slp" "$data/solids_smooth.pov" --smooth
check "$data/solids.slp" "$data/solids_rotated.pov" --rotate --manip "texture { finish { phong 0.5 } }"
# LF line ends, integer coordinates, a colour with two blanks and a trailing one, an empty last line.
check "$data/unix.slp" "$data/unix_flat.pov"
check "$data/unix.slp" "$data/unix_smooth.pov" --smooth
# STL: ASCII in capitals with tabs, CR LF and "END SOLID"; the same mesh as binary gives the same file.
check "$data/pyramid.stl" "$data/pyramid_flat.pov"
check "$data/pyramid.stl" "$data/pyramid_smooth.pov" --smooth --crease 90
check "$data/binary/pyramid.stl" "$data/pyramid_flat.pov"

"$generator" "$work/turned_part.slp"
cmp "$examples/turned_part.slp" "$work/turned_part.slp"
check "$work/turned_part.slp" "$examples/turned_part_flat.pov" --rotate
check "$work/turned_part.slp" "$examples/turned_part_smooth.pov" --rotate --smooth

# A comma locale changes nothing in the file.
LC_ALL=de_DE.UTF-8 "$convert" --smooth "$data/solids.slp" "$work/german.pov"
cmp "$data/solids_smooth.pov" "$work/german.pov"

if [ -z "$povray" ] || [ ! -x "$povray" ]; then
  echo "povray is not installed: it is needed to prove that the output renders" >&2
  exit 1
fi
render() {  # name, povray options...
  local name=$1
  shift
  (cd "$work" && HOME="$work" "$povray" +Iscene.pov +Oscene.png +W64 +H48 -D +FN "$@" \
      > "$name.log" 2>&1) || { cat "$work/$name.log"; exit 1; }
  [ -s "$work/scene.png" ] || { echo "no image for $name"; exit 1; }
  # A parse warning would mean the include is not what POV-Ray expects.
  if grep -E "Parse Warning|Possible Parse Error" "$work/$name.log"; then exit 1; fi
  rm "$work/scene.png"
}
cp "$data/scene.pov" "$work/scene.pov"
for variant in solids_flat solids_smooth solids_rotated unix_flat unix_smooth pyramid_flat pyramid_smooth; do
  cp "$data/$variant.pov" "$work/solids.inc"
  render "$variant"
done
# The example scene, on the files converted above.
cp "$examples/scene.pov" "$work/scene.pov"
render example_smooth
render example_flat Declare=Smooth=0
echo "end to end: 10 conversions matched, the example model matched, 9 scenes rendered"
