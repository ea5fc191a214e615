#!/usr/bin/env bash
# Builds everything and runs every test: first under AddressSanitizer and
# UndefinedBehaviorSanitizer, then under ThreadSanitizer (where the stress tests keep every thread
# busy at once), then the optimised build, whose CTest summary ends the output.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$root/scripts/install-deps.sh"

# A locale with a decimal comma, made in the build tree, so the tests can show that value texts
# do not follow a host that switches the C locale.
locale_dir="$root/build/locale"
if [ ! -d "$locale_dir/de_DE.UTF-8" ]; then
  mkdir -p "$locale_dir"
  localedef -i de_DE -f UTF-8 "$locale_dir/de_DE.UTF-8"
fi
export LOCPATH="$locale_dir"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

echo "== sanitizer build =="
cmake -S "$root" -B "$root/build/sanitize" -DCMAKE_BUILD_TYPE=Debug -DPV_WERROR=ON \
  -DPV_SANITIZE=ON -DPV_BUILD_BENCH=OFF >/dev/null
cmake --build "$root/build/sanitize" -j"$jobs"
ctest --test-dir "$root/build/sanitize" -j"$jobs" --output-on-failure --timeout 300

# ThreadSanitizer cannot share a build with AddressSanitizer: a third build. Its tests get their
# TSAN_OPTIONS (stop at the first report, system-library suppressions) from CTest.
echo "== thread sanitizer build =="
cmake -S "$root" -B "$root/build/tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPV_WERROR=ON \
  -DPV_TSAN=ON -DPV_BUILD_BENCH=OFF >/dev/null
cmake --build "$root/build/tsan" -j"$jobs"
ctest --test-dir "$root/build/tsan" -j"$jobs" --output-on-failure --timeout 300

if [ -x "$root/scripts/fuzz.sh" ]; then
  echo "== fuzzing =="
  "$root/scripts/fuzz.sh"
fi

echo "== optimised build =="
cmake -S "$root" -B "$root/build/test" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPV_WERROR=ON >/dev/null
cmake --build "$root/build/test" -j"$jobs"
ctest --test-dir "$root/build/test" -j"$jobs" --output-on-failure --timeout 300
