#!/usr/bin/env python3
"""Generates the expected byte tables of the single-byte code pages
(tests/data/model/codepage_bytes.txt): one line per code page, the code page and then the
UTF-16 unit of each of its 256 bytes in four hex digits (FFFD where the byte has none).

Each byte is read with the local iconv (the converter's iconv name from
src/model/QrvCharsetAliasTable.cpp) and then corrected where the platform's converter has
another character: PLATFORM below. The result is compared with Python's codecs, which come
from the published mapping files; every remaining difference is printed for review.

Usage: tools/charsets/gen_codepage_bytes.py [OUTPUT]
"""
import codecs
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

SINGLE_BYTE = [
    37, 437, 500, 708, 737, 775, 850, 852, 855, 857, 858, 860, 861, 862, 863, 864, 865, 866,
    869, 870, 874, 875, 1026, 1047, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258,
    10000, 10007, 10029, 10079, 20127, 20273, 20277, 20278, 20280, 20284, 20285, 20290,
    20297, 20420, 20423, 20424, 20866, 20871, 20880, 20905, 21866, 28591, 28592, 28593,
    28594, 28595, 28596, 28597, 28598, 28599, 28603, 28605, 38598,
]

# Windows ANSI code pages: an undefined byte 0x80..0x9F is the C1 control of that value.
C1_CONTROL = [874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258]

# The platform's characters where iconv has none or another: code page -> {byte: unit}.
PLATFORM = {
    874: {**{b: 0xF8C1 + b - 0xDB for b in range(0xDB, 0xDF)},
          **{b: 0xF8C5 + b - 0xFC for b in range(0xFC, 0x100)}},
    1253: {0xAA: 0xF8F9, 0xD2: 0xF8FA, 0xFF: 0xF8FB},
    1255: {0xCA: 0x05BA, **{b: 0xF88D + b - 0xD9 for b in range(0xD9, 0xE0)},
           0xFB: 0xF894, 0xFC: 0xF895, 0xFF: 0xF896},
    1257: {0xA1: 0xF8FC, 0xA5: 0xF8FD},
    875: {0x6A: 0x007C, 0x74: 0x00A0, 0xDC: 0x001A, 0xDD: 0x0387, 0xE1: 0x001A,
          0xEC: 0x001A, 0xED: 0x001A, 0xFC: 0x001A, 0xFD: 0x001A},
    1026: {0x9D: 0x00B8, 0xBC: 0x00AF},
    10000: {0xBD: 0x2126, 0xC6: 0x2206, 0xF0: 0xF8FF},
    10079: {0xA0: 0x00DD, 0xBD: 0x2126, 0xC6: 0x2206, 0xD0: 0x2013, 0xD1: 0x2014,
            0xD7: 0x25CA, 0xDB: 0x00A4, 0xDC: 0x00D0, 0xDD: 0x00F0, 0xE0: 0x00FD,
            0xF0: 0xF8FF, 0xF6: 0x02C6, 0xF7: 0x02DC},
    # The DOS Arabic layout, not ISO 8859-6.
    708: dict(zip(range(0x80, 0x100), [0x2502, 0x2524, 0x00E9, 0x00E2, 0x2561, 0x00E0, 0x2562, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x00F4, 0x255C, 0x255B, 0x00FB, 0x00F9, 0x2510, 0x2514, 0x009A, 0x009B, 0x009C, 0x009D, 0x009E, 0x009F, 0xF8C1, 0x2534, 0x252C, 0x251C, 0x00A4, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x060C, 0x2566, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x061B, 0x2558, 0x2552, 0x2553, 0x061F, 0x256B, 0x0621, 0x0622, 0x0623, 0x0624, 0x0625, 0x0626, 0x0627, 0x0628, 0x0629, 0x062A, 0x062B, 0x062C, 0x062D, 0x062E, 0x062F, 0x0630, 0x0631, 0x0632, 0x0633, 0x0634, 0x0635, 0x0636, 0x0637, 0x0638, 0x0639, 0x063A, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x0640, 0x0641, 0x0642, 0x0643, 0x0644, 0x0645, 0x0646, 0x0647, 0x0648, 0x0649, 0x064A, 0x064B, 0x064C, 0x064D, 0x064E, 0x064F, 0x0650, 0x0651, 0x0652, 0xF8C2, 0xF8C3, 0xF8C4, 0xF8C5, 0xF8C6, 0xF8C7, 0x256A, 0x2518, 0x250C, 0x00B5, 0x00A3, 0x25A0, 0x00A0])),
    857: {0xD5: 0xF8BB, 0xE7: 0xF8BC, 0xF2: 0xF8BD},
    864: {0x25: 0x0025, 0x9B: 0x009B, 0x9C: 0x009C, 0x9F: 0x009F, 0xA6: 0xF8BE, 0xA7: 0xF8BF,
          0xFF: 0xF8C0},
    869: {b: b for b in [0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x87, 0x93, 0x94]},
    10007: {0xA2: 0x00A2, 0xB6: 0x2202},
    21866: {0xAE: 0x045E, 0xBE: 0x040E},
    28593: dict(zip([0xA5, 0xAE, 0xBE, 0xC3, 0xD0, 0xE3, 0xF0], range(0xF7F5, 0xF7FC))),
    28596: dict(zip([b for b in range(0xA1, 0x100) if b in (0xA1, 0xA2, 0xA3) or 0xA5 <= b <= 0xAB
                     or 0xAE <= b <= 0xBA or 0xBC <= b <= 0xBE or b == 0xC0 or 0xDB <= b <= 0xDF
                     or b >= 0xF3], range(0xF7C8, 0xF800))),
    28597: {0xA1: 0x02BD, 0xA2: 0x02BC, 0xA4: 0xF7C2, 0xA5: 0xF7C3, 0xAA: 0xF7C4, 0xAE: 0xF7C5,
            0xD2: 0xF7C6, 0xFF: 0xF7C7},
    28598: {0xA1: 0xF79C, 0xAF: 0x203E, **dict(zip(range(0xBF, 0xDF), range(0xF79D, 0xF7BD))),
            **dict(zip(range(0xFB, 0x100), range(0xF7BD, 0xF7C2)))},
    20127: {b: b & 0x7F for b in range(0x80, 0x100)},
}
PLATFORM[38598] = PLATFORM[28598]  # the same table under its "logical" number

PYTHON_CODEC = {
    37: "cp037", 437: "cp437", 500: "cp500", 708: "iso8859_6", 737: "cp737", 775: "cp775",
    850: "cp850", 852: "cp852", 855: "cp855", 857: "cp857", 858: "cp858", 860: "cp860",
    861: "cp861", 862: "cp862", 863: "cp863", 864: "cp864", 865: "cp865", 866: "cp866",
    869: "cp869", 874: "cp874", 875: "cp875", 1026: "cp1026", 10000: "mac_roman",
    10007: "mac_cyrillic", 10029: "mac_latin2", 10079: "mac_iceland", 20127: "ascii",
    20273: "cp273", 20866: "koi8_r", 21866: "koi8_u", 28591: "latin_1", 28592: "iso8859_2",
    28593: "iso8859_3", 28594: "iso8859_4", 28595: "iso8859_5", 28596: "iso8859_6",
    28597: "iso8859_7", 28598: "iso8859_8", 28599: "iso8859_9", 28603: "iso8859_13",
    28605: "iso8859_15", 38598: "iso8859_8",
    **{cp: "cp%d" % cp for cp in range(1250, 1259)},
}


def iconv_names():
    text = open(os.path.join(ROOT, "src/model/QrvCharsetAliasTable.cpp")).read()
    table = text[text.index("kQrvCodePageIconv[] = {"):]
    return {int(cp): name for cp, name in re.findall(r'\{(\d+), "([^"]+)"\}', table[:table.index("};")])}


def iconv_byte(name, b):
    r = subprocess.run(["iconv", "-f", name, "-t", "UTF-16BE"], input=bytes([b]), capture_output=True)
    return int.from_bytes(r.stdout, "big") if r.returncode == 0 and len(r.stdout) == 2 else 0xFFFD


def python_byte(codec, b):
    try:
        text = bytes([b]).decode(codec)
    except UnicodeDecodeError:
        return 0xFFFD
    return ord(text) if len(text) == 1 and ord(text) < 0x10000 else 0xFFFD


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "tests/data/model/codepage_bytes.txt")
    names = iconv_names()
    lines = ["# code page, then the UTF-16 unit of bytes 00..FF (tools/charsets/gen_codepage_bytes.py)"]
    for cp in SINGLE_BYTE:
        table = [iconv_byte(names[cp], b) for b in range(256)]
        if cp in C1_CONTROL:
            table = [b if 0x80 <= b <= 0x9F and u == 0xFFFD else u for b, u in enumerate(table)]
        for b, u in PLATFORM.get(cp, {}).items():
            table[b] = u
        lines.append("%d %s" % (cp, " ".join("%04X" % u for u in table)))
        if cp in PYTHON_CODEC:
            other = [python_byte(PYTHON_CODEC[cp], b) for b in range(256)]
            diff = ["%02X:%04X/%04X" % (b, table[b], other[b]) for b in range(256) if table[b] != other[b]]
            if diff:
                print("%d differs from %s (ours/theirs): %s" % (cp, PYTHON_CODEC[cp], " ".join(diff)))
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
