#!/usr/bin/env bash
# Installs what is missing, builds Meshmill and starts the window.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset release
cmake --build --preset release
exec ./build/release/ui/meshmill "$@"
