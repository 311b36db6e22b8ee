#!/usr/bin/env bash
# Installs what is missing, builds Meshmill and starts the window. Without a display it converts
# the bundled example with the batch tool instead and says how to render it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset release
cmake --build --preset release

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  out=$PWD/build/example
  mkdir -p "$out"
  cp examples/scene.pov "$out/"
  echo "run: no display (neither DISPLAY nor WAYLAND_DISPLAY is set), so the batch tool converts the example instead of opening the window"
  ./build/release/cli/meshmill-convert --rotate --smooth examples/turned_part.slp "$out/turned_part_smooth.pov"
  echo "result: $out/turned_part_smooth.pov"
  printf 'render it: (cd %q && povray +Iscene.pov +W800 +H600 +A0.3)\n' "$out"
  exit 0
fi
exec ./build/release/ui/meshmill "$@"
