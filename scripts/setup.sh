#!/usr/bin/env bash
# Installs the Debian packages Tarvelin needs (only those missing) and builds it into build/.
# Sourced by run.sh and test.sh; both share the one build folder.
set -euo pipefail

TARVELIN_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webengine-dev-tools qt6-svg-dev
  qt6-image-formats-plugins libqt6svg6 qt6-qpa-plugins libpng-dev zlib1g-dev
  libimage-exiftool-perl ffmpeg dcraw libraw-bin libheif-examples file libjs-leaflet
  libgtest-dev libgmock-dev fonts-dejavu-core fonts-droid-fallback
)

install_missing_packages() {
  local missing=()
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Builds the given targets (all of them, tests included, when none is given). run.sh asks for
# the application alone, so a first start does not wait for the test programs.
build_tarvelin() {
  local top
  top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  if [ ! -f "$top/build/build.ninja" ]; then
    cmake -S "$top" -B "$top/build" -G Ninja
  fi
  local targets=()
  [ $# -gt 0 ] && targets=(--target "$@")
  cmake --build "$top/build" "${targets[@]}"
}
