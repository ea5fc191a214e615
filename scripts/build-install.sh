#!/usr/bin/env bash
# Builds the plug-in in release form and installs it to ~/.clap and ~/.vst3.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=Release \
  -DPV_BUILD_TESTS=OFF -DPV_BUILD_BENCH=OFF
cmake --build "$root/build/release" --target palvorin_eq -j"$(nproc)"
cmake --install "$root/build/release"
