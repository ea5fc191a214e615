#!/usr/bin/env bash
# Installs the Debian packages that building, testing and benchmarking need.
# Non-interactive and idempotent: packages already installed are skipped.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev   # tests and benchmarks
  clang-14 libclang-rt-14-dev                  # libFuzzer targets
  libfftw3-dev                                 # spectrum analysis
  nlohmann-json3-dev                           # state document reader
  juce-modules-source-data                     # official VST3 interfaces
  dpf-source                                   # official CLAP 1.1 headers, for the ABI layout test
  libimgui-dev libx11-dev libgl-dev            # editor: ImGui, Xlib, GLX
  fonts-dejavu-core                            # fonts embedded into the library
  xvfb libgl1-mesa-dri libstb-dev              # headless editor window tests and screenshots
  clang-format
  locales                                      # a decimal-comma locale for the text tests
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
