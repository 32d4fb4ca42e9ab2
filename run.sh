#!/usr/bin/env bash
# Installs what is missing, builds Tarvelin and starts it with any arguments given.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
install_missing_packages "${TARVELIN_PACKAGES[@]}"
build_tarvelin
exec ./build/tarvelin "$@"
