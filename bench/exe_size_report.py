#!/usr/bin/env python3
"""Prints what veloria.exe weighs: its stripped size, its sections, the
largest contributors by the linker's map file, per object file and per
library, and the standard library's locale, stream, regex and filesystem
objects that were linked in (there should be none).

  bench/exe_size_report.py [build dir]        (default build/windows)
  bench/exe_size_report.py --exe <exe> --map <map> [--top N]

The Windows build writes the map beside the executable (veloria.map). The
sizes are those of the input sections the linker kept, so they add up to the
image's loaded sections, not to the file size (headers, alignment and the
relocation table make up the rest). The release link optimises our objects as
one program, so the map shows their code as a single link-time object.
"""
import argparse
import collections
import os
import re
import shutil
import subprocess
import sys
import tempfile

STRIP = "x86_64-w64-mingw32-strip"
OBJDUMP = "x86_64-w64-mingw32-objdump"
# Output sections that end up in the image; debug sections do not survive strip.
IMAGE_SECTIONS = {".text", ".data", ".rdata", ".pdata", ".xdata", ".bss", ".idata", ".CRT", ".tls", ".rsrc"}
# The stripped size veloria.exe is kept within; printed beside the figure.
TARGET_BYTES = 1_100_000
INPUT_LINE = re.compile(r"^ (\S+)?\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$")


def stripped_size(exe):
    with tempfile.TemporaryDirectory() as scratch:
        out = os.path.join(scratch, "stripped.exe")
        subprocess.run([STRIP, "-o", out, exe], check=True)
        return os.path.getsize(out)


def sections(exe):
    text = subprocess.run([OBJDUMP, "-h", exe], check=True, capture_output=True, text=True).stdout
    found = []
    for line in text.splitlines():
        parts = line.split()
        if len(parts) >= 3 and parts[0].isdigit():
            found.append((parts[1], int(parts[2], 16)))
    return found


def contributors(map_path):
    """Bytes per input file (archive(member) or object) in image sections."""
    per_file = collections.Counter()
    output_section = None
    pending_name = None
    in_memory_map = False
    with open(map_path, errors="replace") as f:
        for raw in f:
            line = raw.rstrip("\n")
            if not in_memory_map:
                in_memory_map = line.startswith("Linker script and memory map")
                continue
            if line and not line.startswith(" "):
                # An output section header: ".text   0x...  0x..." or a bare name.
                output_section = line.split()[0]
                pending_name = None
                continue
            if output_section not in IMAGE_SECTIONS:
                continue
            match = INPUT_LINE.match(line)
            if match:
                name = match.group(1) or pending_name
                pending_name = None
                size = int(match.group(3), 16)
                if name and size:
                    per_file[match.group(4).strip()] += size
                continue
            stripped = line.strip()
            # A long input section name stands alone; its numbers follow.
            if line.startswith(" ") and stripped and " " not in stripped and not stripped.startswith("0x"):
                pending_name = stripped
    return per_file


# Members of libstdc++.a that carry its locale, stream, regex and filesystem
# machinery; any of them costs hundreds of kilobytes through what it pulls.
HEAVY_STDLIB_MEMBER = re.compile(
    r"locale|facets|ios|stream|codecvt|ctype|numpunct|monetary|messages|time_members|basic_file|"
    r"collate|regex|fs_|filesystem")


# The link-time optimiser's output object has a scratch name (ccXXXXXX.lto.o,
# or ccXXXXXX.ltrans0.ltrans.o when split).
LTO_OBJECT = re.compile(r"(\.lto\.o|\.ltrans\d*\.ltrans\.o)$")
LTO_LABEL = "our code, link-time optimised"


def library_of(entry):
    if LTO_OBJECT.search(entry):
        return LTO_LABEL
    match = re.match(r"^(.*?\.a)\((.*)\)$", entry)
    return os.path.basename(match.group(1)) if match else os.path.basename(entry)


def short(entry):
    if LTO_OBJECT.search(entry):
        return LTO_LABEL
    match = re.match(r"^(.*?\.a)\((.*)\)$", entry)
    return "%s(%s)" % (os.path.basename(match.group(1)), match.group(2)) if match else os.path.basename(entry)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build", nargs="?", default="build/windows")
    parser.add_argument("--exe")
    parser.add_argument("--map")
    parser.add_argument("--top", type=int, default=10)
    args = parser.parse_args(argv)
    exe = args.exe or os.path.join(args.build, "src", "main", "veloria.exe")
    map_path = args.map or os.path.splitext(exe)[0] + ".map"
    for tool in (STRIP, OBJDUMP):
        if shutil.which(tool) is None:
            print("%s is missing (scripts/install-deps)" % tool, file=sys.stderr)
            return 2
    for path in (exe, map_path):
        if not os.path.isfile(path):
            print("%s not found: build the windows preset's veloria target first" % path, file=sys.stderr)
            return 2

    print("executable:     %s" % exe)
    print("file size:      %9d bytes" % os.path.getsize(exe))
    size = stripped_size(exe)
    margin = TARGET_BYTES - size
    print("stripped size:  %9d bytes (%.2f MB); target at most %d, %s by %d" % (
        size, size / 1e6, TARGET_BYTES, "under" if margin >= 0 else "OVER", abs(margin)))
    print("\nsections (loaded size):")
    for name, size in sections(exe):
        print("  %-10s %9d" % (name, size))

    per_file = contributors(map_path)
    total = sum(per_file.values())
    print("\nlargest %d input files (bytes in the image's sections, of %d):" % (args.top, total))
    for entry, size in per_file.most_common(args.top):
        print("  %9d  %5.1f%%  %s" % (size, 100.0 * size / total, short(entry)))

    per_library = collections.Counter()
    for entry, size in per_file.items():
        per_library[library_of(entry)] += size
    print("\nlargest %d libraries and objects:" % args.top)
    for entry, size in per_library.most_common(args.top):
        print("  %9d  %5.1f%%  %s" % (size, 100.0 * size / total, entry))

    heavy = sorted(((size, entry) for entry, size in per_file.items()
                    if library_of(entry) == "libstdc++.a" and HEAVY_STDLIB_MEMBER.search(short(entry))),
                   reverse=True)
    print("\nstandard library locale, stream, regex and filesystem objects: %s" % (len(heavy) or "none"))
    for size, entry in heavy:
        print("  %9d  %s" % (size, short(entry)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
