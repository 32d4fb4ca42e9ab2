#!/usr/bin/env bash
# Installs what is missing, builds the application (not its tests) and starts it with any arguments given.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
install_missing_packages "${TARVELIN_PACKAGES[@]}"
build_tarvelin tarvelin
exec ./build/tarvelin "$@"
