#!/usr/bin/env python3
"""Turns the engine's built-in word lists (english.txt, german.txt, spanish.txt beside this
script: one word per line, ISO-8859-1) into the C++ include the engine compiles. The build
runs it (src/thumbprints/CMakeLists.txt):

  embed_wordlists.py OUTPUT.inc LIST.txt...

The include holds the lists already laid out as the lookup reads them, so that nothing is
hashed or allocated when the program starts:
  kWordText    every distinct word once, each followed by zero bytes up to the next multiple
               of 8 bytes (at least one), so that a lookup compares 8 bytes at a time (hex
               escapes, so that no byte of ISO-8859-1 needs care in a C++ source);
  kWordSlots   an open-addressing table of 2**kWordSlotBits rows {hash, entry}: hash is
               word_hash below, entry is (offset in kWordText << 3) | language mask, 0 for
               an empty row. A word sits at the first empty row from hash's top bits on.
kLongestWord is the length of the longest word (at most 31). The n-th list given sets bit
n - 1 of the mask. A word is its line without the CR before
the line feed and without blanks (space, tab, CR, LF) around it, cut at a zero byte; a
word in several lists has the bits of each."""
import sys
from pathlib import Path

BYTES_PER_LINE = 24  # 24 escapes make a source line of 100 characters
ROWS_PER_LINE = 4    # table rows per source line
MAX_LISTS = 3        # the mask has three bits
MAX_WORD = 31        # the engine looks up words of at most 31 letters
BLANKS = b" \t\r\n"


MASK64 = (1 << 64) - 1
HASH_MULTIPLIER = 0xC6A4A7935BD1E995  # the engine's WordHash (WordThumbprints.cpp) has the same


def padded(word):
    """The word and the zero bytes after it up to the next multiple of 8 (at least one)."""
    return word + b"\0" * (8 - len(word) % 8)


def word_hash(word):
    """The word's padded bytes as little-endian 64-bit chunks, each mixed in by a multiply;
    the high 32 bits. A word's first row is the hash's top bits."""
    data = padded(word)
    h = 0
    for start in range(0, len(data), 8):
        h = ((h ^ int.from_bytes(data[start:start + 8], "little")) * HASH_MULTIPLIER) & MASK64
    return h >> 32


def words_of(data):
    """The words of one list, in the way the engine has always read a list."""
    lines = data.split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()  # nothing after the last line feed
    for line in lines:
        if line.endswith(b"\r"):
            line = line[:-1]
        yield line.strip(BLANKS).split(b"\0", 1)[0]


def layout(lists):
    masks = {}
    for bit, data in enumerate(lists):
        for word in words_of(data):
            masks[word] = masks.get(word, 0) | (1 << bit)
    bits = 1
    while (1 << bits) < 2 * len(masks):  # at most half full: short probe runs
        bits += 1
    text, rows = bytearray(), [(0, 0)] * (1 << bits)
    for word, mask in masks.items():
        entry = (len(text) << 3) | mask
        text += padded(word)
        h = word_hash(word)
        i = h >> (32 - bits)
        while rows[i][1] != 0:
            i = (i + 1) & ((1 << bits) - 1)
        rows[i] = (h, entry)
    if len(text) >= 1 << 29:
        raise SystemExit("word lists too large for the table's offsets")
    longest = max((len(word) for word in masks), default=0)
    if longest > MAX_WORD:
        raise SystemExit(f"a listed word is longer than {MAX_WORD} bytes")
    return bytes(text), bits, rows, len(masks), longest


def c_literal(data):
    lines = []
    for start in range(0, len(data), BYTES_PER_LINE):
        chunk = "".join(f"\\x{b:02x}" for b in data[start:start + BYTES_PER_LINE])
        lines.append(f'    "{chunk}"')
    return "\n".join(lines)


def c_rows(rows):
    lines = []
    for start in range(0, len(rows), ROWS_PER_LINE):
        lines.append("    " + " ".join(f"{{0x{h:08x}u, 0x{e:x}u}},"
                                       for h, e in rows[start:start + ROWS_PER_LINE]))
    return "\n".join(lines)


def main(output, lists):
    if len(lists) > MAX_LISTS:
        raise SystemExit(f"at most {MAX_LISTS} word lists")
    text, bits, rows, count, longest = layout([Path(p).read_bytes() for p in lists])
    inc = [
        "// Generated at build time by data/wordlists/embed_wordlists.py; do not edit.",
        f"static constexpr int kWordSlotBits = {bits};",
        f"static constexpr int kWordCount = {count};",
        f"static constexpr int kLongestWord = {longest};",
        f"static const char kWordText[] =\n{c_literal(text)};",
        f"static const uint32_t kWordSlots[{len(rows)}][2] = {{\n{c_rows(rows)}\n}};",
    ]
    out_text = "\n".join(inc) + "\n"
    out = Path(output)
    if not out.exists() or out.read_text() != out_text:  # an unchanged include keeps its time stamp
        out.write_text(out_text)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        raise SystemExit("usage: embed_wordlists.py OUTPUT.inc LIST.txt...")
    main(sys.argv[1], sys.argv[2:])
