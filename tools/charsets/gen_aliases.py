#!/usr/bin/env python3
"""Generates the charset alias table (src/model/QrvCharsetAliasTable.cpp).

Sources, all on a Debian machine or in this repository (see data/charsets/README.md):
  - glibc's charmaps (/usr/share/i18n/charmaps, package "locales"): each charmap's
    <code_set_name> and "% alias" lines make one charset with its names; its repertoire
    decides the language family of names that have no code page;
  - glibc's gconv alias lists (package "libc6"): the registered "cs…" alias names;
  - data/charsets/iana-extra.txt: registered names glibc's charmaps do not carry;
  - data/charsets/codepages.txt: the code pages of our converter, their iconv names, and
    the names that carry them.
Every iconv name is checked against the local iconv before it is written.

Usage: tools/charsets/gen_aliases.py [OUTPUT]   (default: src/model/QrvCharsetAliasTable.cpp)
"""
import glob
import gzip
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CHARMAPS = "/usr/share/i18n/charmaps"
GCONV = ["/usr/lib/x86_64-linux-gnu/gconv/gconv-modules"] + sorted(
    glob.glob("/usr/lib/x86_64-linux-gnu/gconv/gconv-modules.d/*.conf"))

FAMILY_LABELS = {
    874: "Thai", 932: "Japanese", 936: "Chinese:simplified", 949: "Korean",
    950: "Chinese:traditional", 1200: "Unicode:UTF16", 1250: "Slavic:EasternEurope",
    1251: "Slavic:Cyrillic", 1252: "WesternEuropean", 1253: "Greek", 1254: "Turkish",
    1255: "Hebrew", 1256: "Arabic", 1257: "Baltic:Lithuanian", 1258: "Vietnamese",
}

# Large charmaps (multi-byte sets) are classified by name; the rest by repertoire.
MULTIBYTE_FAMILY = [
    (r"UTF|10646|UCS|UNICODE", 1200),
    (r"BIG5|EUC-TW|CNS", 950),
    (r"GB|EUC-CN|HZ", 936),
    (r"JIS|SJIS|EUC-JP|31J|JP", 932),
    (r"KR|KS|JOHAB|949", 949),
]


def norm(name):
    return name.upper()


def read_codepages():
    rows = []  # (cp, iconv, family, label, [names])
    with open(os.path.join(ROOT, "data/charsets/codepages.txt")) as f:
        for line in f:
            line = line.split("#", 1)[0].split()
            if not line:
                continue
            cp, iconv, family, label, names = int(line[0]), line[1], int(line[2]), line[3], line[4:]
            rows.append((cp, None if iconv == "-" else iconv, family, label, names))
    return rows


def iconv_accepts(name):
    r = subprocess.run(["iconv", "-f", name, "-t", "UTF-16LE"], input=b"",
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return r.returncode == 0


def read_charmap(path):
    names, points = [], set()
    with gzip.open(path, "rt", encoding="latin-1") as f:
        in_map = False
        for line in f:
            if line.startswith("<code_set_name>"):
                names.insert(0, line.split()[1])
            elif line.startswith("% alias"):
                names.append(line.split()[2])
            elif line.startswith("CHARMAP"):
                in_map = True
            elif line.startswith("END CHARMAP"):
                break
            elif in_map:
                for m in re.finditer(r"<U([0-9A-Fa-f]{4,8})>", line.split()[0] if line.split() else ""):
                    points.add(int(m.group(1), 16))
    return names, points


def family_of_repertoire(names, points):
    if len(points) > 1200:
        joined = " ".join(norm(n) for n in names)
        for pattern, family in MULTIBYTE_FAMILY:
            if re.search(pattern, joined):
                return family
        return 1252
    scripts = [
        (0x0400, 0x04FF, 1251), (0x0370, 0x03FF, 1253), (0x0590, 0x05FF, 1255),
        (0x0600, 0x06FF, 1256), (0x0E00, 0x0E7F, 874), (0x30A0, 0x30FF, 932),
    ]
    best, best_count = None, 0
    for lo, hi, family in scripts:
        count = sum(1 for p in points if lo <= p <= hi)
        if count >= 20 and count > best_count:
            best, best_count = family, count
    if best:
        return best
    if {0x01A1, 0x01B0} & points:
        return 1258  # o and u with horn: Vietnamese
    if {0x0117, 0x0173} <= points:
        return 1257  # e with dot above and u with ogonek: Baltic
    if {0x0151, 0x0142, 0x0159} & points:
        return 1250  # o double acute, l stroke, r caron: Central European
    if {0x011F, 0x0131} <= points:
        return 1254  # g breve and dotless i: Turkish
    return 1252


def build_groups():
    groups = []  # dicts: names (list), family
    for path in sorted(glob.glob(os.path.join(CHARMAPS, "*.gz"))):
        names, points = read_charmap(path)
        if names:
            groups.append({"names": names, "family": family_of_repertoire(names, points)})
    by_name = {}
    for g in groups:
        for n in g["names"]:
            by_name.setdefault(norm(n), g)
    with open(os.path.join(ROOT, "data/charsets/iana-extra.txt")) as f:
        for line in f:
            parts = line.split("#", 1)[0].split()
            if not parts:
                continue
            if parts[0].startswith("@"):
                g = by_name.get(norm(parts[0][1:]))
                if g is None:
                    sys.exit("iana-extra.txt: no charset named " + parts[0][1:])
                g["names"].extend(parts[1:])
            else:
                g = {"names": parts[1:], "family": int(parts[0])}
                groups.append(g)
            for n in parts[1:]:
                by_name.setdefault(norm(n), g)
    # Registered "cs" aliases from glibc's alias lists, attached to the charset they name.
    for path in GCONV:
        with open(path) as f:
            for line in f:
                parts = line.split()
                if len(parts) == 3 and parts[0] == "alias" and parts[1].startswith("CS"):
                    alias, target = parts[1].rstrip("/"), parts[2].rstrip("/")
                    g = by_name.get(norm(target))
                    if g is not None and norm(alias) not in by_name:
                        g["names"].append(alias)
                        by_name[norm(alias)] = g
    return groups


def main():
    out_path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        ROOT, "src/model/QrvCharsetAliasTable.cpp")
    cps = read_codepages()
    cp_of_name = {}
    iconv_of_cp = {}
    for cp, iconv, family, label, names in cps:
        if cp and not iconv_accepts(iconv):
            sys.exit("iconv does not accept %s (code page %d)" % (iconv, cp))
        if cp:
            iconv_of_cp.setdefault(cp, iconv)
        for n in names:
            cp_of_name.setdefault(norm(n), (cp, family, label))
    rows, seen = [], set()
    for g in build_groups():
        group_entry = next((cp_of_name[norm(n)] for n in g["names"] if norm(n) in cp_of_name), None)
        for n in g["names"]:
            if norm(n) in seen:
                continue
            seen.add(norm(n))
            cp, family, label = cp_of_name.get(norm(n)) or group_entry or (
                0, g["family"], FAMILY_LABELS[g["family"]])
            if norm(n) in ("US-ASCII", "ANSI_X3.4-1968", "ASCII") or norm(n).startswith("ISO646-US"):
                label = "English:USA"
            rows.append((n, label, cp, family))
    lines = [
        "// Generated by tools/charsets/gen_aliases.py from glibc's charmaps and alias lists,",
        "// data/charsets/iana-extra.txt and data/charsets/codepages.txt. Do not edit: change the",
        "// inputs and run the script again (see data/charsets/README.md).",
        "#include \"model/QrvCharsetTables.h\"",
        "",
        "const QrvCharsetRow kQrvCharsetAliases[] = {",
    ]
    for n, label, cp, family in rows:
        lines.append('    {"%s", "%s", %d, %d},' % (n, label, cp, family))
    lines += ["};", "const int32_t kQrvCharsetAliasCount =",
              "    static_cast<int32_t>(sizeof kQrvCharsetAliases / sizeof kQrvCharsetAliases[0]);",
              "", "const QrvCodePageIconv kQrvCodePageIconv[] = {"]
    for cp in sorted(iconv_of_cp):
        lines.append('    {%d, "%s"},' % (cp, iconv_of_cp[cp]))
    lines += ["};", "const int32_t kQrvCodePageIconvCount =",
              "    static_cast<int32_t>(sizeof kQrvCodePageIconv / sizeof kQrvCodePageIconv[0]);", ""]
    with open(out_path, "w") as f:
        f.write("\n".join(lines))
    zero = sum(1 for r in rows if r[2] == 0)
    print("%d rows, %d with code page 0, %d code pages" % (len(rows), zero, len(iconv_of_cp)))


if __name__ == "__main__":
    main()
