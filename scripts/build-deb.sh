#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package: build-deb.sh [output folder, default build-deb] [parallel jobs].
#
# dpkg-buildpackage writes its results beside the source tree and its leftovers (obj-*,
# debian/.debhelper, debian/orvexa, debian/files) into it. So it runs on a copy of the tree made
# inside the output folder, which is removed afterwards: the source tree stays as it was, a second
# run starts clean, and orvexa_<version>_<arch>.deb ends up in the output folder.
set -euo pipefail
cd "$(dirname "$0")/.."

out=${1:-build-deb}
jobs=${2:-$(nproc)}

version=$(dpkg-parsechangelog -SVersion)
project_version=$(sed -n 's/^project(orvexa VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
if [ "$version" != "$project_version" ]; then
    echo "build-deb.sh: debian/changelog is at $version but CMakeLists.txt at $project_version;" \
        "add a changelog entry for $project_version" >&2
    exit 1
fi
arch=$(dpkg --print-architecture)

mkdir -p "$out"
out=$(cd "$out" && pwd)
stage=$out/orvexa-$version
rm -rf "$stage" "$out"/orvexa_* "$out"/orvexa-dbgsym_*
mkdir "$stage"
trap 'rm -rf "$stage"' EXIT

# The files git knows of, plus new ones not ignored, as they are in the working tree now.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' file; do
            if [ -e "$file" ] || [ -L "$file" ]; then printf '%s\0' "$file"; fi
        done
else
    find . \( -path './build*' -o -path ./.git \) -prune -o \( -type f -o -type l \) -print0
fi | tar --null --files-from=- -cf - | tar -xf - -C "$stage"

(cd "$stage" && dpkg-buildpackage -us -uc -b -j"$jobs")

deb=$out/orvexa_${version}_${arch}.deb
if [ ! -f "$deb" ]; then
    echo "build-deb.sh: dpkg-buildpackage did not leave $deb" >&2
    exit 1
fi
echo "Built $deb"
