#!/usr/bin/env bash
# Remakes the example: the model examples/turned_part.slp from its generator, its flat and smooth
# conversions, and docs/render.png, the scene rendered by POV-Ray with each of them side by side.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset test >/dev/null
cmake --build --preset test --target make_turned_part meshmill-convert
bin=build/test

"$bin/examples/make_turned_part" examples/turned_part.slp
"$bin/cli/meshmill-convert" --rotate examples/turned_part.slp examples/turned_part_flat.pov
"$bin/cli/meshmill-convert" --rotate --smooth examples/turned_part.slp examples/turned_part_smooth.pov

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for smooth in 0 1; do
  (cd examples && HOME="$work" povray +Iscene.pov +O"$work/smooth$smooth.png" +W480 +H360 +A0.3 -D \
      Declare=Smooth=$smooth > "$work/smooth$smooth.log" 2>&1) || { cat "$work/smooth$smooth.log"; exit 1; }
done
mkdir -p docs
convert "$work/smooth0.png" "$work/smooth1.png" +append docs/render.png
chmod 644 docs/render.png
echo "wrote examples/turned_part.slp, its two conversions and docs/render.png"
