#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the seeds of fuzz_squashfs into squashfs/ beside this script: small images of the shape a
# package's payload has, in each compressor mksquashfs writes, with the entries a hostile package
# would carry (links to /etc and out of the root, set-user-ID files, a fifo, a device, a socket).
# Devices and the rest come in as pseudo definitions, so no privileges are needed; fixed times and
# owners make the images the same on every run (mksquashfs from squashfs-tools 4.5).
#
#   fuzz/corpus/make-squashfs-seeds.sh
set -euo pipefail
umask 022

here=$(cd "$(dirname "$0")" && pwd)
out=$here/squashfs
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

# A 1x1 PNG, small enough to write out here.
png() { printf '%s' 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==' | base64 -d >"$1"; }

entry() {
    cat >"$1" <<'EOF'
[Desktop Entry]
Type=Application
Name=Orvexa Demo
Exec=orvexa-demo %F
Icon=orvexa-demo
Categories=Utility;
MimeType=application/x-orvexa-demo;
EOF
}

full=$stage/full
mkdir -p "$full/usr/bin" "$full/usr/share/applications" "$full/usr/share/icons/hicolor/48x48/apps" \
    "$full/usr/share/mime/packages" "$full/usr/share/orvexa-demo/sticky"
printf '#!/bin/sh\nexec "$(dirname "$0")/usr/bin/orvexa-demo" "$@"\n' >"$full/AppRun"
printf '#!/bin/sh\necho demo\n' >"$full/usr/bin/orvexa-demo"
chmod 755 "$full/AppRun" "$full/usr/bin/orvexa-demo"
entry "$full/orvexa-demo.desktop"
entry "$full/usr/share/applications/orvexa-demo.desktop"
png "$full/orvexa-demo.png"
png "$full/usr/share/icons/hicolor/48x48/apps/orvexa-demo.png"
ln -s orvexa-demo.png "$full/.DirIcon"
cat >"$full/usr/share/mime/packages/orvexa-demo.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="application/x-orvexa-demo">
    <comment>Orvexa demo document</comment>
    <glob pattern="*.orvexa"/>
  </mime-type>
</mime-info>
EOF
# A file over several 4 KiB blocks with a block of zeros in the middle, stored as a sparse block,
# and a second name for it, which makes its inode an extended one.
{
    head -c 4096 /dev/zero | tr '\0' 'a'
    head -c 4096 /dev/zero
    head -c 1500 /dev/zero | tr '\0' 'b'
} >"$full/usr/share/orvexa-demo/blocks"
ln "$full/usr/share/orvexa-demo/blocks" "$full/usr/share/orvexa-demo/blocks-again"
# Links a package should not be able to use to reach outside its root.
ln -s /etc "$full/etc"
ln -s ../../outside "$full/outside"
ln -s ../../../../../outside "$full/usr/share/orvexa-demo/outside"
ln -s /etc/passwd "$full/usr/share/orvexa-demo/passwd"
ln -s usr/share/applications/orvexa-demo.desktop "$full/entry-link"
printf 'tool\n' >"$full/setuid-tool"
printf 'tool\n' >"$full/usr/share/orvexa-demo/setuid-tool"
printf 'tool\n' >"$full/usr/share/orvexa-demo/setgid-tool"
pseudo_full=(
    -p 'setuid-tool m 4755 0 0'
    -p 'usr/share/orvexa-demo/setuid-tool m 4755 0 0'
    -p 'usr/share/orvexa-demo/setgid-tool m 2755 0 0'
    -p 'usr/share/orvexa-demo/sticky m 1777 0 0'
    -p 'fifo i 644 0 0 f'
    -p 'null c 666 0 0 1 3'
    -p 'usr/share/orvexa-demo/fifo i 644 0 0 f'
    -p 'usr/share/orvexa-demo/socket i 755 0 0 s'
    -p 'usr/share/orvexa-demo/disk b 660 0 0 8 0'
)

# A package whose usr is a link out of it, so usr/share leads nowhere inside the image.
usrlink=$stage/usr-link
mkdir -p "$usrlink"
printf '#!/bin/sh\n' >"$usrlink/AppRun"
chmod 755 "$usrlink/AppRun"
entry "$usrlink/orvexa-demo.desktop"
png "$usrlink/orvexa-demo.png"
ln -s orvexa-demo.png "$usrlink/.DirIcon"
ln -s /usr "$usrlink/usr"

pack() {
    local source=$1 image=$2
    shift 2
    rm -f "$image"
    mksquashfs "$source" "$image" -noappend -all-root -mkfs-time 1700000000 -all-time 1700000000 \
        -nopad -quiet -no-progress -no-xattrs -b 4096 "$@" >/dev/null
}

mkdir -p "$out"
pack "$full" "$out/full-gzip" -comp gzip "${pseudo_full[@]}"
pack "$full" "$out/full-xz" -comp xz -always-use-fragments "${pseudo_full[@]}"
pack "$full" "$out/full-lz4" -comp lz4 -no-fragments "${pseudo_full[@]}"
pack "$full" "$out/full-zstd" -comp zstd "${pseudo_full[@]}"
pack "$full" "$out/full-lzma" -comp lzma "${pseudo_full[@]}"
# Debian's libsquashfs has no lzo: the reader refuses these and says so.
pack "$full" "$out/full-lzo" -comp lzo "${pseudo_full[@]}"
pack "$usrlink" "$out/usr-link-zstd" -comp zstd
ls -l "$out"
