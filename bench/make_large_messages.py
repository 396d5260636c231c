#!/usr/bin/env python3
# Writes the large benchmark messages into OUT_DIR, the same bytes at every run (fixed seed):
# COUNT messages with a base64 attachment of 100 KB to 1 MB (attach-NN.eml) and COUNT with an
# HTML body of 200 KB to 1 MB (html-NN.eml).
#   python3 bench/make_large_messages.py OUT_DIR COUNT
import base64, random, sys
out, count = sys.argv[1], int(sys.argv[2])
rng = random.Random(18)
words = ("offer save order online today pharmacy discount http://www.example-store.com/buy "
         "call 1-800-555-0199 free shipping account verify limited").split()
def head(subject, ctype):
    return ("From: sender@example.net\r\nTo: user@example.org\r\nSubject: %s\r\n"
            "MIME-Version: 1.0\r\nContent-Type: %s\r\n\r\n" % (subject, ctype))
for i in range(count):
    size = 100_000 + (900_000 * i) // max(1, count - 1)
    blob = base64.encodebytes(rng.randbytes(size)).decode().replace("\n", "\r\n")
    text = " ".join(rng.choice(words) for _ in range(200))
    msg = (head("document %d" % i, 'multipart/mixed; boundary="b%d"' % i) +
           "--b%d\r\nContent-Type: text/plain\r\n\r\n%s\r\n" % (i, text) +
           "--b%d\r\nContent-Type: application/pdf; name=\"d%d.pdf\"\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\n%s--b%d--\r\n" % (i, i, blob, i))
    open("%s/attach-%02d.eml" % (out, i), "w").write(msg)
    size = 200_000 + (800_000 * i) // max(1, count - 1)
    parts = ["<html><body>"]
    n = len(parts[0])
    while n < size:
        p = ('<p><font color="#%06x">%s</font> <a href="http://click%d.example.net/r?id=%d">more</a></p>\r\n'
             % (rng.randrange(1 << 24), " ".join(rng.choice(words) for _ in range(12)),
                rng.randrange(50), rng.randrange(10000)))
        parts.append(p)
        n += len(p)
    parts.append("</body></html>\r\n")
    open("%s/html-%02d.eml" % (out, i), "w").write(
        head("news %d" % i, "text/html; charset=iso-8859-1") + "".join(parts))
