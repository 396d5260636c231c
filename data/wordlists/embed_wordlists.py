#!/usr/bin/env python3
"""Turns the engine's built-in word lists (english.txt, german.txt, spanish.txt beside this
script: one word per line, ISO-8859-1) into the C++ include the engine compiles. The build
runs it (src/thumbprints/CMakeLists.txt):

  embed_wordlists.py OUTPUT.inc LIST.txt...

Each list becomes `static const char kWordList_<name>[]`, its bytes unchanged, written as hex
escapes so that no byte of ISO-8859-1 needs care in a C++ source."""
import sys
from pathlib import Path

BYTES_PER_LINE = 24  # 24 escapes make a source line of 100 characters


def c_literal(data):
    lines = []
    for start in range(0, len(data), BYTES_PER_LINE):
        chunk = "".join(f"\\x{b:02x}" for b in data[start:start + BYTES_PER_LINE])
        lines.append(f'    "{chunk}"')
    return "\n".join(lines)


def main(output, lists):
    inc = ["// Generated at build time by data/wordlists/embed_wordlists.py; do not edit."]
    for path in map(Path, lists):
        inc.append(f"static const char kWordList_{path.stem}[] =\n{c_literal(path.read_bytes())};")
    text = "\n".join(inc) + "\n"
    out = Path(output)
    if not out.exists() or out.read_text() != text:  # an unchanged include keeps its time stamp
        out.write_text(text)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        raise SystemExit("usage: embed_wordlists.py OUTPUT.inc LIST.txt...")
    main(sys.argv[1], sys.argv[2:])
