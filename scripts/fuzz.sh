#!/usr/bin/env bash
# Builds every libFuzzer target tests/fuzz/<name>.cpp with clang++-14 into build/fuzz and runs
# each for a bounded time (FUZZ_SECONDS, default 60). A target lists the sources it links in
# tests/fuzz/<name>.sources (paths or globs from the repository root, one per line); optional
# tests/fuzz/<name>.seeds/ holds its seed inputs and tests/fuzz/<name>.dict its dictionary.
# Not part of the CMake build: gcc has no libFuzzer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build/fuzz"
seconds=${FUZZ_SECONDS:-60}
cxx=${FUZZ_CXX:-clang++-14}
mkdir -p "$out"

shopt -s nullglob
status=0
for target in "$root"/tests/fuzz/*.cpp; do
  name=$(basename "$target" .cpp)
  list="$root/tests/fuzz/$name.sources"
  sources=()
  if [ -f "$list" ]; then
    while IFS= read -r line; do
      [ -z "$line" ] && continue
      for f in "$root"/$line; do sources+=("$f"); done
    done < "$list"
  fi
  echo "fuzz: building $name"
  flags=(-std=c++20 -O2 -g -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined
         -fno-sanitize-recover=undefined -I"$root")
  objdir="$out/$name.obj"
  rm -rf "$objdir" && mkdir -p "$objdir"
  srcs=("$target" "${sources[@]}")
  objects=()
  pids=()
  for src in "${srcs[@]}"; do
    obj="$objdir/$(echo "${src#"$root"/}" | tr / _).o"
    objects+=("$obj")
    "$cxx" "${flags[@]}" -c "$src" -o "$obj" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid"; done
  "$cxx" "${flags[@]}" "${objects[@]}" -o "$out/$name"

  corpus="$out/$name.corpus"
  mkdir -p "$corpus"
  args=(-max_total_time="$seconds" -timeout=10 -max_len=16384 -print_final_stats=1)
  [ -f "$root/tests/fuzz/$name.dict" ] && args+=(-dict="$root/tests/fuzz/$name.dict")
  seeds=()
  [ -d "$root/tests/fuzz/$name.seeds" ] && seeds+=("$root/tests/fuzz/$name.seeds")
  echo "fuzz: running $name for ${seconds}s"
  if ! (cd "$out" && "./$name" "${args[@]}" "$corpus" "${seeds[@]}" 2>"$out/$name.log"); then
    tail -n 60 "$out/$name.log"
    echo "fuzz: $name FAILED (log: $out/$name.log)"
    status=1
  else
    grep -E "stat::number_of_executed_units|Done" "$out/$name.log" | tail -n 2 || true
  fi
done
exit $status
