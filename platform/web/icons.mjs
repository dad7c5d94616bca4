// SPDX-License-Identifier: MIT
// Writes the page's PNG icons into the folder it is given: the figure of icon.svg (hexagram 63,
// white bars on black) drawn at each size, for the browsers and home screens that take no SVG.
// The build runs it (node icons.mjs DIR); nothing but Node.js itself is needed.
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { deflateSync } from 'node:zlib';

const HERE = dirname(fileURLToPath(import.meta.url));
export const SIZES = { 'icon-192.png': 192, 'icon-512.png': 512, 'apple-touch-icon.png': 180 };

// The white rectangles of icon.svg, on its 64x64 grid.
export function bars(svg) {
  const found = [];
  const group = /<g fill="#fff">([\s\S]*?)<\/g>/.exec(svg);
  for (const rect of (group ? group[1] : '').matchAll(/<rect ([^>]*)\/>/g)) {
    const value = (name) => Number(new RegExp(`${name}="([\\d.]+)"`).exec(rect[1])[1]);
    found.push({ x: value('x'), y: value('y'), w: value('width'), h: value('height') });
  }
  if (found.length === 0) throw new Error('icon.svg holds no bars');
  return found;
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, 'latin1');
  data.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}

// A grey PNG of size x size: each pixel white inside a bar, black elsewhere, the bars' edges at
// their share of a pixel.
export function png(size, rects) {
  const scale = size / 64;
  const raw = Buffer.alloc((size + 1) * size);
  const cover = (a0, a1, p) => Math.max(0, Math.min(a1, p + 1) - Math.max(a0, p));
  for (let y = 0; y < size; y++) {
    raw[y * (size + 1)] = 0;  // no filter
    for (let x = 0; x < size; x++) {
      let v = 0;
      for (const r of rects)
        v += cover(r.x * scale, (r.x + r.w) * scale, x) * cover(r.y * scale, (r.y + r.h) * scale, y);
      raw[y * (size + 1) + 1 + x] = Math.round(Math.min(1, v) * 255);
    }
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header[8] = 8;  // bits per sample
  header[9] = 0;  // grey
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header), chunk('IDAT', deflateSync(raw, { level: 9 })), chunk('IEND', Buffer.alloc(0))]);
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const rects = bars(readFileSync(join(HERE, 'icon.svg'), 'utf8'));
  for (const [name, size] of Object.entries(SIZES)) writeFileSync(join(process.argv[2], name), png(size, rects));
}
