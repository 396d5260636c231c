// Reads .msg files with @kenjiuno/msgreader and prints, per file, lines of
// "<file>\t<key>\t<base64 value>": headers, body, subject, rtf (decompressed with
// @kenjiuno/decompressrtf), attach<i>name and attach<i>size. A first argument
// "--ansi=<code page>" names the code page of 8-bit strings.
const fs = require('fs');
const MsgReader = require('@kenjiuno/msgreader').default;
const { decompressRTF } = require('@kenjiuno/decompressrtf');

let args = process.argv.slice(2);
let ansi;
if (args.length && args[0].startsWith('--ansi=')) {
  ansi = args[0].slice(7);
  args = args.slice(1);
}
const b64 = (s) => Buffer.from(s, typeof s === 'string' ? 'utf8' : undefined).toString('base64');
for (const file of args) {
  const put = (key, value) => process.stdout.write(`${file}\t${key}\t${b64(value)}\n`);
  const reader = new MsgReader(fs.readFileSync(file));
  if (ansi) reader.parserConfig = { ansiEncoding: ansi };
  const data = reader.getFileData();
  if (data.error) { put('error', data.error); continue; }
  put('headers', data.headers || '');
  put('body', data.body || '');
  put('subject', data.subject || '');
  if (data.compressedRtf) put('rtf', Buffer.from(decompressRTF(Array.from(data.compressedRtf))));
  (data.attachments || []).forEach((a, i) => {
    put(`attach${i}name`, a.fileName || '');
    put(`attach${i}size`, String(a.contentLength ?? ''));
  });
}
