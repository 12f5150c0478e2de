#!/usr/bin/env bash
# install-deps.sh [package...]: installs the Debian packages the build, the tests and the demo need,
# and any named, only what is missing.
set -euo pipefail
packages=(cmake g++ make qt6-base-dev qt6-websockets-dev qt6-httpserver-dev qcoro-qt6-dev libsimdjson-dev
  libsecret-1-dev pkg-config xvfb xauth dbus-daemon gnome-keyring libbenchmark-dev python3
  breeze-icon-theme)
packages+=(libqt6svg6) # the icon engine that draws the theme's SVG symbols
packages+=("$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q "${missing[@]}"
fi
