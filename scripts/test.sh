#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the plain build, a build under
# AddressSanitizer and UndefinedBehaviorSanitizer, and a short run of each fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
jobs=$(nproc)

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMESHMILL_WERROR=ON -DMESHMILL_BUILD_BENCH=ON
cmake --build build/test
ctest --test-dir build/test --output-on-failure -j "$jobs"

cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMESHMILL_WERROR=ON \
  -DMESHMILL_SANITIZE=address,undefined
cmake --build build/sanitize
ctest --test-dir build/sanitize --output-on-failure -j "$jobs"

if [ -f fuzz/CMakeLists.txt ]; then
  CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMESHMILL_BUILD_UI=OFF \
    -DMESHMILL_BUILD_TESTS=OFF -DMESHMILL_BUILD_FUZZ=ON
  cmake --build build/fuzz
  for target in build/fuzz/fuzz/*_fuzz; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    corpus=build/fuzz/corpus/$name
    mkdir -p "$corpus"
    [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$corpus/"
    dict=()
    [ -f "fuzz/$name.dict" ] && dict=(-dict="fuzz/$name.dict")
    echo "fuzzing $name for 20 s"
    "$target" -max_total_time=20 "${dict[@]}" "$corpus" > "build/fuzz/$name.log" 2>&1 || { tail -n 40 "build/fuzz/$name.log"; exit 1; }
    tail -n 2 "build/fuzz/$name.log"
  done
fi
