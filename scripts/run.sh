#!/usr/bin/env bash
# Installs what is missing, builds Meshmill and starts the window.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DMESHMILL_BUILD_TESTS=OFF
cmake --build build/release
exec ./build/release/ui/meshmill "$@"
