#!/usr/bin/env python3
"""Builds the two built-in word lists of the dictionary trie from the system's English word
list (/usr/share/dict/words of the Debian package wamerican).

Each list is written as a gzip stream of a trie image, built as CTrie builds it with
CompareNoCase and no values:
  words.gz  general words: every entry of 1 to 31 ASCII letters that is not an all-capital
            acronym, one spelling per word ignoring case (the lower-case spelling when
            there is one);
  codes.gz  upper-case letter codes: every all-capital entry of two or more letters
            (acronyms) and every 4- or 5-letter word written in capitals.
manifest.txt records the figures the tests compare with the loaded tries.

Image: 0x05, the longest key length (at least 8; two bytes, high first), the root's child
list, 0x10. A node is FLAGS (0x80 = a word ends here), CHARACTER, then a space (no
children) or its child list; a list ends with a space, and the final 0x10 ends every list
still open. Siblings are in CompareNoCase order; a node keeps the case of the first word
that passed through it, so lower-case words are added first.

Usage: make_wordlists.py [--words FILE] [--out DIR] [--check]
  --check  rebuild in memory and fail unless the files in DIR are identical.
"""
import argparse
import gzip
import os
import re
import sys

MIN_HEADER_LENGTH = 8      # an open trie's longest key length
MAX_GENERAL_LENGTH = 31    # longest word of the general list
IMAGE_MAGIC = 0x05
IMAGE_END = 0x10
LIST_END = 0x20
WORD_END = 0x80


def fold(byte):
    return byte + 32 if 0x41 <= byte <= 0x5A else byte


class Node:
    __slots__ = ("char", "word", "children")

    def __init__(self, char):
        self.char = char
        self.word = False
        self.children = {}  # folded byte -> Node


def build_trie(words):
    root = Node(0xFF)
    count = 0
    for word in words:
        node = root
        for byte in word.encode("ascii"):
            key = fold(byte)
            child = node.children.get(key)
            if child is None:
                child = node.children[key] = Node(byte)
            node = child
        if not node.word:
            node.word = True
            count += 1
    return root, count


def image_of(root, longest):
    """The image bytes, written as CTrie::Save writes them (preorder, spaces close lists)."""
    out = bytearray([IMAGE_MAGIC, (longest >> 8) & 0xFF, longest & 0xFF])
    previous_depth = 0
    stack = [iter(sorted(root.children.items()))]
    while stack:
        item = next(stack[-1], None)
        if item is None:
            stack.pop()
            continue
        node = item[1]
        depth = len(stack)
        if depth != previous_depth + 1:
            out += bytes([LIST_END]) * (previous_depth - depth + 1)
        out += bytes([WORD_END if node.word else 0, node.char])
        previous_depth = depth
        if node.children:
            stack.append(iter(sorted(node.children.items())))
    out.append(IMAGE_END)
    return bytes(out)


def general_words(entries):
    letters = [w for w in entries if re.fullmatch(r"[A-Za-z]{1,%d}" % MAX_GENERAL_LENGTH, w)
               and not re.fullmatch(r"[A-Z]{2,}", w)]  # acronyms go to the codes
    lower = [w for w in letters if w.islower()]
    seen = {w for w in lower}
    rest = []
    for w in letters:
        if not w.islower() and w.lower() not in seen:
            seen.add(w.lower())
            rest.append(w)
    return lower + rest


def code_words(entries):
    codes = {w for w in entries if re.fullmatch(r"[A-Z]{2,}", w)}
    codes |= {w.upper() for w in entries if re.fullmatch(r"[A-Za-z]{4,5}", w)}
    return sorted(codes)


def build(name, words):
    root, count = build_trie(words)
    longest = max(MIN_HEADER_LENGTH, max((len(w) for w in words), default=0))
    image = image_of(root, longest)
    gz = gzip.compress(image, compresslevel=9, mtime=0)
    manifest = "%s words=%d longest=%d image=%d gzip=%d" % (name, count, longest, len(image), len(gz))
    return gz, manifest


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--words", default="/usr/share/dict/words")
    parser.add_argument("--out", default=here)
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()

    with open(args.words, encoding="utf-8", errors="replace") as f:
        entries = [line.rstrip("\r\n") for line in f]

    outputs = {}
    lines = []
    for name, words in (("words.gz", general_words(entries)), ("codes.gz", code_words(entries))):
        gz, manifest = build(name, words)
        outputs[name] = gz
        lines.append(manifest)
    outputs["manifest.txt"] = ("\n".join(lines) + "\n").encode("ascii")

    failed = False
    for name, data in outputs.items():
        path = os.path.join(args.out, name)
        if args.check:
            with open(path, "rb") as f:
                if f.read() != data:
                    print("%s differs from a fresh build" % path, file=sys.stderr)
                    failed = True
        else:
            with open(path, "wb") as f:
                f.write(data)
    print(outputs["manifest.txt"].decode("ascii"), end="")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
