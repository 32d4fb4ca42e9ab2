#!/usr/bin/env bash
# Installs what is missing, builds Tarvelin with its tests and runs the whole suite headless.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
install_missing_packages "${TARVELIN_PACKAGES[@]}" xvfb xauth dbus imagemagick
build_tarvelin
export QT_QPA_PLATFORM=offscreen
export QTWEBENGINE_DISABLE_SANDBOX=1
cd build
ctest --output-on-failure -j "$(nproc)" "$@"
