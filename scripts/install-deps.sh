#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Quick and quiet
# when everything is already there (no apt run then).
set -euo pipefail

PACKAGES=(
  g++ cmake make pkg-config ccache
  libwxgtk3.2-dev wx-common zlib1g-dev
  libgtest-dev googletest libbenchmark-dev
  xvfb xauth xdotool poppler-utils openbox
  libpolyclipping-dev libtinyxml-dev
  libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri libwxgtk-gl3.2-1 libx11-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
