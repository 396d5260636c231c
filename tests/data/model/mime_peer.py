#!/usr/bin/env python3
"""Reads each message named on the command line with Python's email package and prints, per
message, what the MIME cross-check compares: the decoded subject and the pre-order tree of
content types with each leaf's transfer-decoded body.

Output, one record per line (bytes as lower-case hex, '-' for none):
  MSG <file name>
  SUBJECT <hex of the decoded subject in UTF-8, or '-' without a Subject field>
  NODE <depth> <hex of the content type> <hex of the decoded body, or '-' for a multipart or message>
  END
"""
import email
import email.header
import email.policy
import os
import sys


def decoded_subject(msg):
    values = msg.get_all('subject')
    if not values:
        return None
    raw = values[-1]  # the message reads the last field of a name
    out = b''
    for chunk, charset in email.header.decode_header(raw):
        if isinstance(chunk, str):
            out += chunk.encode('utf-8', 'surrogateescape')
        elif charset is None or charset == 'unknown-8bit':
            out += chunk
        else:
            try:
                out += chunk.decode(charset, 'replace').encode('utf-8')
            except LookupError:
                out += chunk.decode('latin-1').encode('utf-8')
    return out


def walk(part, depth, out):
    ctype = part.get_content_type()
    tname = ctype.encode('utf-8', 'surrogateescape').hex()
    if part.is_multipart() and not ctype.startswith('message/'):
        out.append('NODE %d %s -' % (depth, tname))
        for child in part.get_payload():
            walk(child, depth + 1, out)
        return
    if ctype.startswith('message/') and part.is_multipart():
        out.append('NODE %d %s -' % (depth, tname))  # an encapsulated message: not descended
        return
    body = part.get_payload(decode=True)
    out.append('NODE %d %s %s' % (depth, tname, '-' if body is None else (body.hex() or '+')))


def main():
    for path in sys.argv[1:]:
        with open(path, 'rb') as f:
            msg = email.message_from_bytes(f.read())
        lines = ['MSG ' + os.path.basename(path)]
        subject = decoded_subject(msg)
        lines.append('SUBJECT ' + ('-' if subject is None else (subject.hex() or '+')))
        walk(msg, 0, lines)
        lines.append('END')
        print('\n'.join(lines))


if __name__ == '__main__':
    main()
