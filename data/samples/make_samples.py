#!/usr/bin/env python3
"""Writes the bundled sample messages (data/samples/*.eml) that the demo computes thumbprint
tables for. Deterministic: fixed dates, boundaries and message ids, images made here."""
import struct
import zlib
from email.mime.application import MIMEApplication
from email.mime.image import MIMEImage
from email.mime.multipart import MIMEMultipart
from email.mime.text import MIMEText
from email.header import Header
from email import policy
from pathlib import Path

HERE = Path(__file__).resolve().parent


def png(width, height, rgb):
    raw = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def gif(width, height):
    # GIF89a with a two-colour global palette and one image of a single colour.
    header = b"GIF89a" + struct.pack("<HHBBB", width, height, 0x80, 0, 0)
    palette = b"\xff\x00\x00\x00\x00\xff"
    image = b"\x2c" + struct.pack("<HHHHB", 0, 0, width, height, 0)
    data = b"\x02\x02\x44\x01\x00"  # LZW minimum code size 2, one tiny block
    return header + palette + image + data + b"\x3b"


def jpeg(width, height):
    # Header segments of a baseline JFIF image (the thumbprints read only the headers).
    soi = b"\xff\xd8"
    app0 = b"\xff\xe0" + struct.pack(">H", 16) + b"JFIF\x00\x01\x01\x01\x00\x48\x00\x48\x00\x00"
    dqt = b"\xff\xdb" + struct.pack(">H", 67) + b"\x00" + bytes(range(1, 65))
    sof = b"\xff\xc0" + struct.pack(">HBHHB", 11, 8, height, width, 1) + b"\x01\x11\x00"
    dht = b"\xff\xc4" + struct.pack(">H", 20) + b"\x00" + b"\x01" + b"\x00" * 15 + b"\x00"
    sos = b"\xff\xda" + struct.pack(">HB", 8, 1) + b"\x01\x00\x00\x3f\x00"
    return soi + app0 + dqt + sof + dht + sos + b"\x00" * 32 + b"\xff\xd9"


def headers(msg, sender, subject, ident):
    msg["Received"] = ("from mail.relay-gw.net (mail.relay-gw.net [203.0.113.45]) by mx1.example.org "
                       "(Postfix) with ESMTP id 4B2C91A0; Tue, 3 Nov 2026 08:14:02 +0000")
    msg["Received"] = ("from unknown (HELO pc-118.dsl.broadnet.biz) (198.51.100.23) by "
                       "mail.relay-gw.net with SMTP; Tue, 3 Nov 2026 08:13:58 +0000")
    msg["From"] = sender
    msg["To"] = "Ann Lee <ann.lee@example.org>"
    msg["Subject"] = subject
    msg["Date"] = "Tue, 3 Nov 2026 08:13:51 +0000"
    msg["Message-ID"] = f"<{ident}@mail.relay-gw.net>"


def spam_html():
    html = """<html><body bgcolor="#ffffff">
<p><font size="4"><b>Your prescription savings are waiting!</b></font></p>
<p>Save up to 80% on brand medications. Order online at
<a href="http://www.pharma-discount-store.com/order?ref=a77&amp;id=552">www.pharma-discount-store.com</a>
or call our pharmacists toll free at <b>1-800-555-0199</b> (24/7).</p>
<p>Outside the US call +44 20 7946 0958 or (415) 555-2671.</p>
<p><a href="http://click.mailtrack-redirect.net/r?url=http%3A%2F%2Fbest-pills-online.biz%2Fspecial">Click here for the special offer</a></p>
<font color="#ffffff">weather garden holiday newspaper football river mountain</font>
<span style="display:none">unrelated hidden words to confuse filters</span>
<p style="font-size:1px">tiny text tiny text</p>
<p>To unsub<!-- x -->scribe visit <a href="http://www.pharma-discount-store.com/unsubscribe.html">this page</a>.</p>
</body></html>
"""
    text = ("Your prescription savings are waiting!\n\nSave up to 80% on brand medications. Order online at "
            "http://www.pharma-discount-store.com/order?ref=a77 or call 1-800-555-0199.\n"
            "Outside the US call +44 20 7946 0958 or (415) 555-2671.\n")
    msg = MIMEMultipart("alternative", boundary="=_alt_7d1f0c")
    headers(msg, "Pharmacy Deals <deals@pharma-discount-store.com>", "Save 80% on your prescriptions today", "spam.1")
    msg.attach(MIMEText(text, "plain", "us-ascii"))
    msg.attach(MIMEText(html, "html", "iso-8859-1"))
    return msg


def attachments_images():
    msg = MIMEMultipart("mixed", boundary="=_mixed_93ab21")
    headers(msg, "Shipping Desk <desk@parcel-notice-center.net>", "Your parcel could not be delivered", "att.1")
    related = MIMEMultipart("related", boundary="=_rel_5511e0")
    related.attach(MIMEText(
        '<html><body><p>Dear customer, your parcel <b>#RX-448120</b> is waiting.</p>'
        '<p><a href="http://parcel-notice-center.net/track?id=448120"><img src="cid:logo@parcel" width="120" height="40"></a></p>'
        '<p><img src="cid:banner@parcel"></p><p>See the attached invoice and label.</p></body></html>', "html", "utf-8"))
    logo = MIMEImage(gif(120, 40), "gif")
    logo.add_header("Content-ID", "<logo@parcel>")
    logo.add_header("Content-Disposition", "inline", filename="logo.gif")
    related.attach(logo)
    banner = MIMEImage(png(300, 80, (200, 30, 30)), "png")
    banner.add_header("Content-ID", "<banner@parcel>")
    banner.add_header("Content-Disposition", "inline", filename="banner.png")
    related.attach(banner)
    msg.attach(related)
    invoice = MIMEApplication(b"%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n", "pdf")
    invoice.add_header("Content-Disposition", "attachment", filename="invoice_448120.pdf")
    msg.attach(invoice)
    label = MIMEImage(jpeg(640, 480), "jpeg")
    label.add_header("Content-Disposition", "attachment", filename="label.jpg")
    msg.attach(label)
    archive = MIMEApplication(b"PK\x03\x04" + b"\x14\x00" + b"\x00" * 24 + b"label.exe" + b"MZ\x90\x00", "zip")
    archive.add_header("Content-Disposition", "attachment", filename="documents.zip")
    msg.attach(archive)
    return msg


def non_latin():
    msg = MIMEMultipart("alternative", boundary="=_alt_c0ffee")
    headers(msg, "Sales <sales@trade-asia-export.cn>", Header("特价商品 — Специальное предложение", "utf-8"), "intl.1")
    text = ("尊敬的客户，我们的工厂提供最优惠的价格。请致电 +86 21 5555 0123。\n"
            "Уважаемый клиент! Лучшие цены на оптовые поставки. Звоните +7 495 555-01-23.\n"
            "Αγαπητέ πελάτη, επισκεφθείτε το www.trade-asia-export.cn για προσφορές.\n"
            "ご注文はこちら: http://www.trade-asia-export.cn/jp/order\n")
    msg.attach(MIMEText(text, "plain", "utf-8"))
    html = "<html><body><p>" + text.replace("\n", "<br>\n") + "</p></body></html>\n"
    msg.attach(MIMEText(html, "html", "utf-8"))
    return msg


def main():
    for name, builder in (("spam-html-phone.eml", spam_html), ("attachments-images.eml", attachments_images),
                          ("non-latin-scripts.eml", non_latin)):
        data = builder().as_bytes(policy=policy.compat32.clone(linesep="\r\n"))
        (HERE / name).write_bytes(data)


if __name__ == "__main__":
    main()
