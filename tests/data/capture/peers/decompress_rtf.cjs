// Decompresses each compressed-RTF file with @kenjiuno/decompressrtf; prints
// "<file>\t<base64 of the RTF>" per file.
const fs = require('fs');
const { decompressRTF } = require('@kenjiuno/decompressrtf');
for (const file of process.argv.slice(2)) {
  const out = Buffer.from(decompressRTF(Array.from(fs.readFileSync(file))));
  process.stdout.write(`${file}\t${out.toString('base64')}\n`);
}
