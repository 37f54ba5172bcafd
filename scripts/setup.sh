#!/usr/bin/env bash
# Installs what building and testing Velmora needs on Debian 12. Idempotent: when every
# package is present and the tested locales are generated, it touches nothing and needs no network.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins libgl-dev libjpeg-dev libtiff-dev libpng-dev
  liblcms2-dev libisal-dev
  libgs-common                                                      # colour profiles for the colour tests (CMYK, Adobe RGB, ProPhoto)
  libjpeg-turbo-progs
  fonts-liberation fontconfig
  locales
  xvfb xauth x11-utils xdotool imagemagick python3-xlib netpbm
  clang
  desktop-file-utils appstream shared-mime-info man-db groff-base  # desktop entry, metainfo, man pages
  dpkg-dev fakeroot file lintian binutils librsvg2-bin              # the Debian package and its test
  g++-aarch64-linux-gnu qemu-user googletest                        # the core built and tested for ARM
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The "," locales are tested for real, so they must exist: ru_RU.UTF-8 groups digits with a
# narrow no-break space, bg_BG.UTF-8 has no grouping symbol at all. --keep-existing leaves the
# locales already generated in place instead of rebuilding the archive under running tests.
for loc in ru_RU bg_BG; do
  if ! locale -a 2>/dev/null | grep -qi "^${loc}\.utf-\?8$"; then
    echo "setup: generating ${loc}.UTF-8"
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    if ! grep -q "^${loc}.UTF-8 UTF-8" /etc/locale.gen 2>/dev/null; then
      echo "${loc}.UTF-8 UTF-8" | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
    fi
    "${sudo_cmd[@]}" locale-gen --keep-existing >/dev/null
  fi
done
