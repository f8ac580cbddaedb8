#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages and the locales that building, running and testing need.
# Does nothing when everything is there already.
set -euo pipefail

packages=(
    cmake make g++ pkg-config python3
    qtbase5-dev qtbase5-dev-tools libqt5svg5-dev qttools5-dev qttools5-dev-tools
    libdtkwidget-dev libdtkgui-dev libdtkcore-dev dde-qt5integration deepin-icon-theme fonts-noto-cjk
    libxcb1-dev libxcb-res0-dev qttranslations5-l10n
    # Loading reads the packages' squashfs payloads in-process.
    libsquashfs-dev
    shared-mime-info squashfs-tools fuseiso fuse xorriso
    desktop-file-utils libglib2.0-bin libglib2.0-dev xdg-utils python3-gi gir1.2-glib-2.0
    xvfb xauth x11-utils libx11-dev xdotool imagemagick locales clang-format
    # An installed program's start: a window manager that sets nothing on its windows, and the
    # user-folder lookup a program in a private home makes.
    twm xdg-user-dirs
    zsync gnupg gpgv gpg-agent
    # The build renders the icon's PNG sizes from its SVG, and makes the Traditional Chinese
    # catalogues with OpenCC.
    librsvg2-bin opencc
    # Building the Debian package, and checking it (make deb, make test).
    debhelper dpkg-dev lintian appstream
    # The screen-reader test drives the wizard through the accessibility bus.
    at-spi2-core python3-pyatspi dbus-daemon dbus-bin
    # A package on a slow disk, for the test of a window that must not freeze while installing.
    python3-fusepy
    # systemd-analyze, which checks the background check's timer and service units.
    systemd
    # The fuzz targets (make fuzz-smoke): clang, and libFuzzer with the sanitizers' runtimes.
    clang libclang-rt-14-dev
    # The launcher script is checked with pyflakes (make test).
    pyflakes3
)

# The benchmark compares loading with libappimage registering the same package.
if [ "${1:-}" = bench ]; then
    # libappimage is the loads' peer; GNU time measures the update commands' memory; xmllint
    # parses what the scan parses; squashfuse's low-level library and libfuse 3 mount the package
    # that the launcher's figure starts.
    packages+=(libappimage-dev time libxml2-utils libsquashfuse0 libfuse3-3)
fi

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root apt-get update
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

# Most of our users sort file names under zh_CN.UTF-8; the listing tests compare against it. The
# language tests run the pages under zh_CN.UTF-8, en_US.UTF-8 and zh_TW.UTF-8.
for wanted in zh_CN en_US zh_TW; do
    if ! locale -a 2>/dev/null | grep -qi "^${wanted}\.utf8$"; then
        as_root sed -i "s/^# *\(${wanted}.UTF-8 UTF-8\)/\1/" /etc/locale.gen
        grep -q "^${wanted}.UTF-8 UTF-8" /etc/locale.gen || echo "${wanted}.UTF-8 UTF-8" | as_root tee -a /etc/locale.gen >/dev/null
        generate=1
    fi
done
if [ -n "${generate:-}" ]; then
    as_root locale-gen
fi
