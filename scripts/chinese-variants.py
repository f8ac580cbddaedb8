#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Makes the Traditional Chinese catalogues from the program's own Simplified Chinese texts.

  chinese-variants.py SOURCE.ts CORRECTIONS OUT.ts VARIANT

SOURCE.ts is any catalogue lupdate keeps (its <source> texts are the program's Chinese); VARIANT is
zh_TW or zh_HK. The texts are converted by OpenCC with the region's phrase configuration (s2twp for
Taiwan, s2hk for Hong Kong), then the lines of CORRECTIONS for that region (VARIANT<TAB>wrong<TAB>right)
are applied, for terms OpenCC gets wrong. Every message gets a finished translation.
"""
import subprocess
import sys
import xml.etree.ElementTree as ET

CONFIGS = {"zh_TW": "s2twp.json", "zh_HK": "s2hk.json"}
# One text per record: OpenCC keeps control characters as they are, and no phrase spans them.
SEPARATOR = "\x1e"


def convert(texts, variant):
    joined = SEPARATOR.join(texts)
    result = subprocess.run(["opencc", "-c", CONFIGS[variant]], input=joined.encode("utf-8"),
                            stdout=subprocess.PIPE, check=True)
    converted = result.stdout.decode("utf-8").split(SEPARATOR)
    if len(converted) != len(texts):
        sys.exit("opencc returned %d texts for %d" % (len(converted), len(texts)))
    return converted


def corrections(path, variant):
    pairs = []
    with open(path, encoding="utf-8") as handle:
        for line in handle:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            region, wrong, right = line.split("\t")
            if region == variant:
                pairs.append((wrong, right))
    return pairs


def main():
    source, corrections_file, out, variant = sys.argv[1:5]
    tree = ET.parse(source)
    root = tree.getroot()
    root.set("language", variant)
    messages = root.findall("./context/message")
    texts = [message.findtext("source") or "" for message in messages]
    converted = convert(texts, variant)
    fixes = corrections(corrections_file, variant)
    for message, text in zip(messages, converted):
        for wrong, right in fixes:
            text = text.replace(wrong, right)
        old = message.find("translation")
        if old is not None:
            message.remove(old)
        translation = ET.SubElement(message, "translation")
        if message.get("numerus") == "yes":
            # Chinese has one form for every number.
            ET.SubElement(translation, "numerusform").text = text
        else:
            translation.text = text
    tree.write(out, encoding="utf-8", xml_declaration=True)


if __name__ == "__main__":
    main()
