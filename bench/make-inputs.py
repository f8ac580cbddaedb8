#!/usr/bin/env python3
"""Generate the benchmark inputs: a large ELF package and an ISO package.

  make-inputs.py OUTDIR --tool make-appimage.py --stub STUB
Skips a package that already exists.
"""
import argparse
import os
import random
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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("outdir")
    parser.add_argument("--tool", required=True)
    parser.add_argument("--stub", required=True)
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
    return 0


if __name__ == "__main__":
    sys.exit(main())
