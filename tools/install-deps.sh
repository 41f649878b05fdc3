#!/usr/bin/env bash
# Installs the Debian packages that building, running, testing and packaging need, only when one
# is missing. Nothing is installed, and no root rights are asked for, when all are present.
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config git dpkg-dev file
          qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-qpa-plugins qt6-image-formats-plugins
          libxxhash-dev librust-blake3-dev libsqlite3-dev libgtest-dev libgmock-dev libbenchmark-dev
          libraw-dev libmagick++-dev libheif-dev libjxl-dev libjpeg62-turbo-dev
          libheif-examples libavif-bin webp libjxl-tools libimage-exiftool-perl python3 mate-backgrounds
          desktop-file-utils appstream
          xvfb xauth imagemagick fonts-dejavu-core)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
((${#missing[@]})) || exit 0

as_root=()
if ((EUID != 0)); then
  if ! command -v sudo >/dev/null; then
    echo "These Debian packages are missing: ${missing[*]}" >&2
    echo "Install them as root: apt-get install ${missing[*]}" >&2
    exit 1
  fi
  echo "These Debian packages are missing: ${missing[*]}"
  echo "Installing them with sudo apt-get; sudo may ask for your password."
  as_root=(sudo)
else
  echo "Installing: ${missing[*]}"
fi
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
