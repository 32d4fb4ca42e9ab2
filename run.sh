#!/usr/bin/env bash
# Installs what is missing, builds the application (not its tests) and starts it with any arguments given.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
install_missing_packages "${TARVELIN_PACKAGES[@]}"
build_tarvelin tarvelin
# Started through sudo (for the installing), the program itself runs as the user who called
# sudo: as root it would write files with root's rights, and could show no map.
if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ] \
  && id -u -- "$SUDO_USER" >/dev/null 2>&1; then
  if runuser -u "$SUDO_USER" -- test -x ./build/tarvelin; then
    exec runuser -u "$SUDO_USER" -- ./build/tarvelin "$@"
  fi
  echo "Tarvelin runs as root: $SUDO_USER may not run $(pwd)/build/tarvelin" >&2
fi
exec ./build/tarvelin "$@"
