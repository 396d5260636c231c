// Writes .msg files with @tutao/oxmsg (which builds its compound files with cfb) into the
// directory given: a plain mail, an HTML mail, one with attachments, one with a Unicode
// subject and Cyrillic text.
import fs from 'fs';
import path from 'path';
import { Email, Attachment } from '@tutao/oxmsg';

const dir = process.argv[2];
const headers = (subject) =>
  `Received: from mx.example.org ([192.0.2.7]) by mail.example.com\r\n` +
  `From: Sender <sender@example.org>\r\nTo: rcpt@example.com\r\nSubject: ${subject}\r\n` +
  `Date: Mon, 2 Jan 2023 10:00:00 +0000\r\nMessage-ID: <x1@example.org>\r\n`;
const make = (name, build) => {
  const email = new Email();
  email.sender('sender@example.org', 'Sender').to('rcpt@example.com');
  build(email);
  fs.writeFileSync(path.join(dir, name), email.msg());
};
make('plain.msg', (e) => e.subject('Plain').headers(headers('Plain')).bodyText('Hello plain world\r\nSecond line'));
make('html.msg', (e) => e.subject('Html').headers(headers('Html'))
  .bodyText('Hello bold').bodyHtml('<html><body><p>Hello <b>bold</b> caf\u00e9</p></body></html>'));
make('attach.msg', (e) => e.subject('Files').headers(headers('Files')).bodyText('See attached')
  .attach(new Attachment(new TextEncoder().encode('x'.repeat(5000)), 'big.txt'))
  .attach(new Attachment(new Uint8Array([1, 2, 3]), 'r\u00e9sum\u00e9.bin')));
make('unicode.msg', (e) => e.subject('\u041f\u0440\u0438\u0432\u0435\u0442 \u043c\u0438\u0440')
  .headers(headers('=?utf-8?B?0J/RgNC40LLQtdGCINC80LjRgA==?='))
  .bodyText('\u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440! \u65e5\u672c'));
