#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Generate the benchmark inputs: a large ELF package, an ISO package and a realistic package
(real binaries, a few files under usr/share) twice, its payload compressed with zstd and with xz;
and for the update figures, versions 1 and 2 of a realistic package (one 1 MiB file changed; the
same version 2 packed with xz instead of zstd) and of a 1 GiB one, each version 2 with its zsync
control file, under updates/.

  make-inputs.py OUTDIR --tool make-appimage.py --stub STUB
Skips a package that already exists.
"""
import argparse
import os
import random
import runpy
import shutil
import subprocess
import sys

MIME = """<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="application/x-bench-%(n)d">
    <comment>Bench document %(n)d</comment>
    <comment xml:lang="de">Bench-Dokument %(n)d</comment>
    <generic-icon name="text-x-generic"/>
    <glob pattern="*.bench%(n)d"/>
  </mime-type>
</mime-info>
"""
OTHER_XML = '<?xml version="1.0"?>\n<config><entry key="%d">value</entry></config>\n'
TEXT = "lorem ipsum dolor sit amet, consectetur adipiscing elit %d\n" + "sed do eiusmod tempor incididunt\n" * 2


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as handle:
        handle.write(data if isinstance(data, bytes) else data.encode())


def large_tree(root, rng):
    share = os.path.join(root, "usr", "share")
    folders = []
    for a in range(40):
        for b in range(80):
            folders.append(os.path.join(share, "pkg%02d" % a, "sub%02d" % b))
    mime_left = 400
    files = 0
    for index, folder in enumerate(folders):
        for k in range(6):
            write(os.path.join(folder, "file%d.txt" % k), TEXT % (index * 7 + k))
            files += 1
        if index % 8 == 0 and mime_left:
            write(os.path.join(folder, "x-bench-%d.xml" % mime_left), MIME % {"n": mime_left})
            mime_left -= 1
            files += 1
        if index % 10 == 5:
            write(os.path.join(folder, "settings.xml"), OTHER_XML % index)
            files += 1
        if index % 16 == 3:
            write(os.path.join(folder, "image.svg"),
                  '<?xml version="1.0"?>\n<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"/>\n')
            files += 1
    for n in range(mime_left):
        write(os.path.join(share, "mime", "packages", "x-bench-extra-%d.xml" % n), MIME % {"n": 1000 + n})
        files += 1
    # Half of the payload incompressible, half very compressible.
    for n in range(30):
        write(os.path.join(root, "usr", "lib", "blob%02d.bin" % n), rng.randbytes(2_600_000))
        write(os.path.join(root, "usr", "lib", "text%02d.txt" % n), (TEXT % n).encode() * 25_000)
    return files + 60


def iso_tree(root):
    for index in range(5000):
        write(os.path.join(root, "usr", "share", "d%02d" % (index // 100), "f%d.txt" % index), TEXT % index)
    write(os.path.join(root, "usr", "share", "mime", "packages", "x-iso.xml"), MIME % {"n": 1})


REALISTIC = "realistic"
REALISTIC_MIME = """<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="application/x-realistic-document">
    <comment>Realistic document</comment>
    <comment xml:lang="de">Realistic-Dokument</comment>
    <icon name="realistic"/>
    <glob pattern="*.rdoc"/>
  </mime-type>
  <mime-type type="application/x-realistic-project">
    <comment>Realistic project</comment>
    <sub-class-of type="application/zip"/>
    <glob pattern="*.rproj"/>
  </mime-type>
</mime-info>
"""
REALISTIC_DESKTOP = """[Desktop Entry]
Type=Application
Name=Realistic
Comment=A benchmark package shaped like a packaged Electron program
Exec=realistic %U
Icon=realistic
Categories=Utility;Development;
MimeType=application/x-realistic-document;application/x-realistic-project;
Terminal=false
"""
REALISTIC_APPRUN = """#!/bin/sh
HERE="$(dirname "$(readlink -f "$0")")"
export LD_LIBRARY_PATH="$HERE/usr/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
exec "$HERE/usr/bin/realistic" "$@"
"""
SYSTEM_LIBS = "/usr/lib/x86_64-linux-gnu"


def largest_files(folder, count, cap, accept):
    """The count largest regular files below cap bytes directly in folder, largest first."""
    found = []
    for entry in os.scandir(folder):
        if entry.is_file(follow_symlinks=False) and accept(entry):
            size = entry.stat(follow_symlinks=False).st_size
            if size < cap:
                found.append((-size, entry.name, entry.path))
    found.sort()
    return [(name, path, -size) for size, name, path in found[:count]]


def is_elf(entry):
    with open(entry.path, "rb") as handle:
        return handle.read(4) == b"\x7fELF"


def realistic_tree(root, tool):
    """The shape of most packaged Electron and Qt programs: the bulk is binaries under usr/lib and
    usr/bin, and usr/share holds little more than the icons, the desktop entry and a MIME description."""
    total = 0
    libs = largest_files(SYSTEM_LIBS, 100, 8 << 20, lambda e: ".so" in e.name)
    programs = largest_files("/usr/bin", 2, 16 << 20, is_elf)
    if len(libs) < 100 or len(programs) < 2:
        raise SystemExit("not enough system binaries to copy for the realistic package")
    for name, path, size in libs:
        os.makedirs(os.path.join(root, "usr", "lib"), exist_ok=True)
        shutil.copyfile(path, os.path.join(root, "usr", "lib", name))
        total += size
    for index, (name, path, size) in enumerate(programs):
        os.makedirs(os.path.join(root, "usr", "bin"), exist_ok=True)
        target = os.path.join(root, "usr", "bin", REALISTIC if index == 0 else name)
        shutil.copyfile(path, target)
        os.chmod(target, 0o755)
        total += size
    if total < 150_000_000:
        raise SystemExit("the realistic package's binaries come to %d bytes, fewer than 150 MB" % total)

    icons = os.path.join(root, "usr", "share", "icons", "hicolor")
    for size in (16, 32, 48, 128, 256):
        write(os.path.join(icons, "%dx%d" % (size, size), "apps", REALISTIC + ".png"),
              tool["png_bytes"]([32, 96, 192], size, size))
    write(os.path.join(icons, "scalable", "apps", REALISTIC + ".svg"), tool["svg_text"]([32, 96, 192]))
    write(os.path.join(root, "usr", "share", "applications", REALISTIC + ".desktop"), REALISTIC_DESKTOP)
    write(os.path.join(root, "usr", "share", "mime", "packages", REALISTIC + ".xml"), REALISTIC_MIME)

    write(os.path.join(root, REALISTIC + ".desktop"), REALISTIC_DESKTOP)
    write(os.path.join(root, REALISTIC + ".png"), tool["png_bytes"]([32, 96, 192], 256, 256))
    os.symlink("usr/share/icons/hicolor/256x256/apps/%s.png" % REALISTIC, os.path.join(root, ".DirIcon"))
    write(os.path.join(root, "AppRun"), REALISTIC_APPRUN)
    os.chmod(os.path.join(root, "AppRun"), 0o755)
    files = sum(len(names) for _, _, names in os.walk(root))
    return files, total


def pack(tree, package, comp, args, stub=None):
    """The tree as an ELF package whose payload is packed with comp, on the fixture stub or on
    `stub`. The fixture tool compresses with zstd only: the payload is made here and handed to it."""
    image = package + ".squashfs"
    subprocess.run(["mksquashfs", tree, image, "-comp", comp, "-noappend", "-all-root", "-quiet",
                    "-no-progress"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run([sys.executable, args.tool, "--kind", "elf", "--stub", stub or args.stub, "--out",
                    package + ".part", "--payload", image], check=True)
    os.remove(image)
    os.rename(package + ".part", package)


def realistic_packages(outdir, args):
    packages = {comp: os.path.join(outdir, "realistic-%s.AppImage" % comp) for comp in ("zstd", "xz")}
    # The launcher's figure starts the program: on a runtime that mounts the payload with FUSE.
    if args.fuse_runtime:
        packages["fuse"] = os.path.join(outdir, "realistic-fuse.AppImage")
    if all(os.path.exists(package) for package in packages.values()):
        return
    tree = os.path.join(outdir, "realistic-tree")
    shutil.rmtree(tree, ignore_errors=True)
    # Not run as a program: only its picture writers are used.
    files, size = realistic_tree(tree, runpy.run_path(args.tool))
    for comp, package in packages.items():
        if os.path.exists(package):
            continue
        if comp == "fuse":
            pack(tree, package, "zstd", args, stub=args.fuse_runtime)
            os.chmod(package, 0o755)
        else:
            pack(tree, package, comp, args)
        print("realistic package (%s): %d files, %d bytes of binaries, %d bytes packed"
              % (comp, files, size, os.path.getsize(package)))
    shutil.rmtree(tree)


def control_file(package):
    """zsyncmake's control file beside the package, naming it by its file name."""
    subprocess.run(["zsyncmake", "-u", os.path.basename(package), "-o", package + ".zsync", package],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def update_packages(outdir, args):
    """Version pairs as releases make them: a realistic program whose version 2 changed one 1 MiB
    file, the same version 2 packed with another compressor (every block changes), and a program of
    1 GiB with one changed file."""
    folder = os.path.join(outdir, "updates")
    wanted = ["realistic-1.AppImage", "realistic-2.AppImage", "realistic-2-xz.AppImage",
              "huge-1.AppImage", "huge-2.AppImage"]
    if all(os.path.exists(os.path.join(folder, name)) for name in wanted):
        return
    os.makedirs(folder, exist_ok=True)
    tree = os.path.join(outdir, "update-tree")
    shutil.rmtree(tree, ignore_errors=True)
    realistic_tree(tree, runpy.run_path(args.tool))
    data = os.path.join(tree, "usr", "share", REALISTIC, "data.bin")
    write(data, random.Random(1).randbytes(1 << 20))
    pack(tree, os.path.join(folder, "realistic-1.AppImage"), "zstd", args)
    write(data, random.Random(2).randbytes(1 << 20))
    pack(tree, os.path.join(folder, "realistic-2.AppImage"), "zstd", args)
    pack(tree, os.path.join(folder, "realistic-2-xz.AppImage"), "xz", args)
    shutil.rmtree(tree)

    # 1 GiB that does not compress, in 64 files of 16 MiB; version 2 changes one of them.
    huge = os.path.join(outdir, "huge-tree")
    shutil.rmtree(huge, ignore_errors=True)
    rng = random.Random(3)
    for index in range(64):
        write(os.path.join(huge, "usr", "lib", "part%02d.bin" % index), rng.randbytes(16 << 20))
    write(os.path.join(huge, "AppRun"), "#!/bin/sh\n")
    os.chmod(os.path.join(huge, "AppRun"), 0o755)
    write(os.path.join(huge, "huge.desktop"), REALISTIC_DESKTOP.replace("Realistic", "Huge"))
    pack(huge, os.path.join(folder, "huge-1.AppImage"), "zstd", args)
    write(os.path.join(huge, "usr", "lib", "part31.bin"), random.Random(4).randbytes(16 << 20))
    pack(huge, os.path.join(folder, "huge-2.AppImage"), "zstd", args)
    shutil.rmtree(huge)
    for name in ("realistic-2.AppImage", "realistic-2-xz.AppImage", "huge-2.AppImage"):
        control_file(os.path.join(folder, name))
    print("update pairs in %s" % folder)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("outdir")
    parser.add_argument("--tool", required=True)
    parser.add_argument("--stub", required=True)
    parser.add_argument("--fuse-runtime")
    args = parser.parse_args()
    os.makedirs(args.outdir, exist_ok=True)
    rng = random.Random(20261216)

    large = os.path.join(args.outdir, "large.AppImage")
    if not os.path.exists(large):
        tree = os.path.join(args.outdir, "large-tree")
        shutil.rmtree(tree, ignore_errors=True)
        files = large_tree(tree, rng)
        subprocess.run([sys.executable, args.tool, "--kind", "elf", "--stub", args.stub, "--out", large + ".part",
                        "--content", tree, "--png", "icon.png:2060c0:256x256", "--svg", "logo.svg"], check=True)
        os.rename(large + ".part", large)
        shutil.rmtree(tree)
        print("large package: %d files" % files)

    iso = os.path.join(args.outdir, "iso.AppImage")
    if not os.path.exists(iso):
        tree = os.path.join(args.outdir, "iso-tree")
        shutil.rmtree(tree, ignore_errors=True)
        iso_tree(tree)
        subprocess.run([sys.executable, args.tool, "--kind", "iso", "--out", iso + ".part", "--content", tree,
                        "--png", "icon.png"], check=True)
        os.rename(iso + ".part", iso)
        shutil.rmtree(tree)

    realistic_packages(args.outdir, args)
    update_packages(args.outdir, args)
    return 0


if __name__ == "__main__":
    sys.exit(main())
