#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the plain build, a build under
# AddressSanitizer and UndefinedBehaviorSanitizer, the Debian package as installed, the batch
# tool's tests under ThreadSanitizer, and a short run of each fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
jobs=$(nproc)

for preset in test sanitize; do
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset" -j "$jobs"
done

bash tests/installed.sh build/test/tests/wm_delete

# The batch tool runs conversions on several threads: its tests once more under ThreadSanitizer.
cmake --preset thread
cmake --build --preset thread
ctest --preset thread -j "$jobs"

if [ -f fuzz/CMakeLists.txt ]; then
  cmake --preset fuzz
  cmake --build --preset fuzz
  for target in build/fuzz/fuzz/*_fuzz; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    corpus=build/fuzz/corpus/$name
    mkdir -p "$corpus"
    [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$corpus/"
    dict=()
    [ -f "fuzz/$name.dict" ] && dict=(-dict="fuzz/$name.dict")
    # Flags of the target's own, such as a longer -max_len, one line.
    flags=()
    [ -f "fuzz/$name.options" ] && read -r -a flags < "fuzz/$name.options"
    echo "fuzzing $name for 20 s"
    "$target" -max_total_time=20 "${dict[@]}" "${flags[@]}" "$corpus" > "build/fuzz/$name.log" 2>&1 || { tail -n 40 "build/fuzz/$name.log"; exit 1; }
    tail -n 2 "build/fuzz/$name.log"
  done
fi
