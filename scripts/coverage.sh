#!/usr/bin/env bash
# Line coverage of the fuzz targets: each target built with clang's source-based coverage runs a
# short fuzzing session from its checked-in corpus, then once over the merged corpus (the checked-in
# and what the session added); the profiles are merged and reported per file.
#
#   scripts/coverage.sh [SECONDS]   (default 60 per target; 0 replays the checked-in corpus only)
#
# Writes build/coverage/report.txt (per file) and build/coverage/html/ (line by line).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
build=build/coverage
profdata=$(command -v llvm-profdata-14 || command -v llvm-profdata)
cov=$(command -v llvm-cov-14 || command -v llvm-cov)

flags="-fprofile-instr-generate -fcoverage-mapping"
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMESHMILL_BUILD_FUZZ=ON -DMESHMILL_BUILD_TESTS=OFF -DMESHMILL_BUILD_UI=OFF -DMESHMILL_WERROR=ON \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" > "$build.log"
# Only the targets: the other programs would link the core's fuzzing hooks without libFuzzer.
targets=()
for source in fuzz/*_fuzz.cpp; do targets+=("$(basename "$source" .cpp)"); done
cmake --build "$build" -j 8 --target "${targets[@]}" >> "$build.log" || { tail -n 20 "$build.log"; exit 1; }

rm -rf "$build/profiles" "$build/corpus"
mkdir -p "$build/profiles"
objects=()
for target in "$build"/fuzz/*_fuzz; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus=$build/corpus/$name
  mkdir -p "$corpus"
  [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$corpus/"
  dict=()
  [ -f "fuzz/$name.dict" ] && dict=(-dict="fuzz/$name.dict")
  extra=()
  [ -f "fuzz/$name.options" ] && read -r -a extra < "fuzz/$name.options"
  if [ "$seconds" -gt 0 ]; then
    echo "fuzzing $name for $seconds s"
    LLVM_PROFILE_FILE=/dev/null "$target" -max_total_time="$seconds" "${dict[@]}" "${extra[@]}" "$corpus" \
      > "$build/$name.log" 2>&1 || { tail -n 20 "$build/$name.log"; exit 1; }
  fi
  # -runs=0 runs every file once and stops; the profile then holds exactly the corpus.
  LLVM_PROFILE_FILE="$build/profiles/$name.profraw" "$target" -runs=0 "${extra[@]}" "$corpus" \
    >> "$build/$name.log" 2>&1
  objects+=(-object "$target")
done

"$profdata" merge -sparse "$build"/profiles/*.profraw -o "$build/fuzz.profdata"
# The project's own sources only: not the system's headers, not the fuzz targets themselves.
ignore="^(/usr/|$PWD/fuzz/|$PWD/tests/)"
"$cov" report "${objects[@]:1}" -instr-profile="$build/fuzz.profdata" -ignore-filename-regex="$ignore" \
  | tee "$build/report.txt"
"$cov" show "${objects[@]:1}" -instr-profile="$build/fuzz.profdata" -ignore-filename-regex="$ignore" \
  -format=html -output-dir="$build/html" -show-line-counts-or-regions
echo "per file: $build/report.txt; line by line: $build/html/index.html"
