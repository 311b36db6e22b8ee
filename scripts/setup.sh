#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Meshmill need. Idempotent.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev llvm-14
  googletest libgtest-dev libbenchmark-dev
  libtinyobjloader-dev libassimp-dev
  nlohmann-json3-dev libtinygltf-dev
  libzip-dev libexpat1-dev pkgconf
  qt6-base-dev fonts-liberation
  locales-all povray povray-includes bsdutils
  gettext
  xvfb xauth imagemagick time
  parallel
  # The package and the test of the installed program.
  dpkg-dev file lintian man-db desktop-file-utils shared-mime-info bash-completion xdotool libx11-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  if [ "$(id -u)" -ne 0 ]; then
    echo "setup: missing packages: ${missing[*]}; run as root (or with sudo) to install them" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
