#!/usr/bin/env python3
"""Builds the engine's three built-in word lists (english.txt, german.txt, spanish.txt) from
Debian's dictionary packages, reproducibly:

  apt-get install wamerican-small wngerman wspanish && python3 make_wordlists.py

Each list holds the shortest lower-case words of its dictionary (ties in byte order): short
words are the common ones, and the sizes are fixed by the engine (English 8,758 lines with the
two upper-case entries "FALSE" and "TRUE" at the end, German 7,104, Spanish 883). One word
per line, ISO-8859-1, every line ending in "\n". The build turns the lists into the C++
include the engine compiles (embed_wordlists.py beside this script)."""
import re
from pathlib import Path

HERE = Path(__file__).resolve().parent
SOURCES = {
    "english": ("/usr/share/dict/american-english-small", r"[a-z]{1,31}", 8756, ["FALSE", "TRUE"]),
    "german": ("/usr/share/dict/ngerman", r"[a-zäöüß]{1,31}", 7104, []),
    "spanish": ("/usr/share/dict/spanish", r"[a-záéíóúñü]{1,31}", 883, []),
}


def build(path, pattern, count, extra):
    rx = re.compile(pattern)
    words = {w for w in Path(path).read_text(encoding="utf-8").split("\n") if rx.fullmatch(w)}
    words -= {w.lower() for w in extra}  # "TRUE" and "FALSE" stand only in upper case
    chosen = sorted(words, key=lambda w: (len(w), w.encode("latin-1")))[:count]
    if len(chosen) != count:
        raise SystemExit(f"{path}: only {len(chosen)} words")
    return chosen + extra


def main():
    for name, (path, pattern, count, extra) in SOURCES.items():
        data = "".join(w + "\n" for w in build(path, pattern, count, extra)).encode("latin-1")
        (HERE / f"{name}.txt").write_bytes(data)


if __name__ == "__main__":
    main()
