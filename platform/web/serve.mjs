// SPDX-License-Identifier: MIT
// Serves the browser build on 127.0.0.1 with the headers that make the page cross-origin
// isolated, which shared memory needs: `node serve.mjs DIR [PORT]` (port 0 picks a free one).
// Only files of the page's kinds are served, from DIR and below, never from a build tree in it
// nor through a link that leads out of it; anything else is not found. A repeat request is
// answered 304 by the file's tag, and the text and module are sent compressed.
import { createServer } from 'node:http';
import { readFile, realpath, stat } from 'node:fs/promises';
import { statSync } from 'node:fs';
import { dirname, extname, join, resolve, sep } from 'node:path';
import { pathToFileURL } from 'node:url';
import { brotliCompressSync, gzipSync, constants as zlib } from 'node:zlib';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.dat': 'application/octet-stream',
  '.lin': 'application/octet-stream',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.css': 'text/css; charset=utf-8',
  '.webmanifest': 'application/manifest+json',
};

const ISOLATION = {
  'Cross-Origin-Opener-Policy': 'same-origin',
  'Cross-Origin-Embedder-Policy': 'require-corp',
  'Cross-Origin-Resource-Policy': 'same-origin',
};

// Each response: checked again with the server before a cached copy is used, and never taken
// for another type than the one it is sent as.
const ALWAYS = { 'Cache-Control': 'no-cache', 'X-Content-Type-Options': 'nosniff' };
const ALLOWED = 'GET, HEAD';
// Smaller files gain nothing from compression.
const SMALLEST_COMPRESSED = 256;

// The file that a request path names inside root, or null.
export function fileFor(root, urlPath) {
  let path;
  try {
    path = decodeURIComponent(urlPath.split('?')[0]);
  } catch {
    return null;
  }
  if (path.endsWith('/')) path += 'index.html';
  if (path.includes('\0') || path.split('/').some((part) => part.startsWith('.'))) return null;
  const file = resolve(join(root, path));
  if (!file.startsWith(resolve(root) + sep)) return null;
  return TYPES[extname(file)] ? file : null;
}

// The real file behind a path that fileFor gave, or null: one that a link takes out of root,
// or one in a build tree (a folder below root that holds a CMakeCache.txt), is none of the
// page's files.
async function pageFile(root, file) {
  let real, realRoot;
  try {
    [real, realRoot] = await Promise.all([realpath(file), realpath(root)]);
    if (!(await stat(real)).isFile()) return null;
  } catch {
    return null;
  }
  if (!real.startsWith(realRoot + sep)) return null;
  for (let dir = dirname(real); dir !== realRoot; dir = dirname(dir)) {
    try {
      await stat(join(dir, 'CMakeCache.txt'));
      return null;
    } catch { /* not a build tree */ }
  }
  return real;
}

// The encoding to send, from the request's Accept-Encoding: brotli, else gzip, else none.
export function encodingFor(accept = '') {
  const offered = new Map();
  for (const part of accept.split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    const q = params.map((p) => /^\s*q=([\d.]+)\s*$/.exec(p)).find(Boolean);
    offered.set(name, q ? Number(q[1]) : 1);
  }
  const wanted = (name) => (offered.get(name) ?? offered.get('*') ?? 0) > 0;
  if (wanted('br')) return 'br';
  if (wanted('gzip')) return 'gzip';
  return null;
}

// Whether If-None-Match names the tag, or If-Modified-Since is not older than the file.
function unchanged(request, tag, mtime) {
  const match = request.headers['if-none-match'];
  if (match !== undefined)
    return match.split(',').some((t) => t.trim().replace(/^W\//, '') === tag || t.trim() === '*');
  const since = Date.parse(request.headers['if-modified-since'] ?? '');
  return !Number.isNaN(since) && Math.floor(mtime / 1000) * 1000 <= since;
}

// Starts a server for root; isolated: false leaves the isolation headers off (the page must
// then say that it cannot run). Resolves to the server once it listens.
export function serve(root, { port = 8080, isolated = true } = {}) {
  const compressed = new Map();  // file and encoding -> { tag, body }, the last version sent
  const server = createServer(async (request, response) => {
    const headers = { ...ALWAYS, ...(isolated ? ISOLATION : {}) };
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      response.writeHead(405, { ...headers, Allow: ALLOWED }).end();
      return;
    }
    const named = fileFor(root, request.url || '/');
    const file = named && await pageFile(root, named);
    try {
      if (!file) throw new Error('not found');
      const info = await stat(file);
      const type = TYPES[extname(named)];
      const encoding = info.size >= SMALLEST_COMPRESSED ? encodingFor(request.headers['accept-encoding']) : null;
      const version = `${info.size.toString(16)}-${Math.floor(info.mtimeMs).toString(16)}`;
      const tag = `"${version}${encoding ? '-' + encoding : ''}"`;
      Object.assign(headers, { ETag: tag, 'Last-Modified': info.mtime.toUTCString(),
        Vary: 'Accept-Encoding' });
      if (unchanged(request, tag, info.mtimeMs)) {
        response.writeHead(304, headers).end();
        return;
      }
      let body = await readFile(file);
      if (encoding) {
        const key = `${file}\0${encoding}`;
        let kept = compressed.get(key);
        if (!kept || kept.tag !== tag) {
          kept = { tag, body: encoding === 'br'
            ? brotliCompressSync(body, { params: { [zlib.BROTLI_PARAM_SIZE_HINT]: body.length } })
            : gzipSync(body, { level: 9 }) };
          compressed.set(key, kept);
        }
        body = kept.body;
        headers['Content-Encoding'] = encoding;
      }
      response.writeHead(200, { ...headers, 'Content-Type': type, 'Content-Length': body.length });
      response.end(request.method === 'HEAD' ? undefined : body);
    } catch {
      response.writeHead(404, { ...headers, 'Content-Type': 'text/plain; charset=utf-8' })
        .end('not found\n');
    }
  });
  return new Promise((done, failed) => {
    server.once('error', failed);
    server.listen(port, '127.0.0.1', () => done(server));
  });
}

// The command's arguments checked: an error's words, or { root, port }.
export function parseArguments([root, port = '8080', ...rest]) {
  if (!root || rest.length) return { error: 'usage: node serve.mjs DIR [PORT]' };
  if (!/^\d{1,5}$/.test(port) || Number(port) > 65535)
    return { error: `the port must be a decimal number from 0 to 65535, not "${port}"` };
  let info;
  try {
    info = statSync(root);
  } catch {
    return { error: `${root}: no such folder (make web builds the page)` };
  }
  if (!info.isDirectory()) return { error: `${root}: not a folder` };
  return { root, port: Number(port) };
}

if (import.meta.url === pathToFileURL(process.argv[1] || '').href) {
  const args = parseArguments(process.argv.slice(2));
  if (args.error) {
    console.error(`serve: ${args.error}`);
    process.exit(2);
  }
  serve(args.root, { port: args.port }).then(
    (server) => console.log(`Hexora: http://127.0.0.1:${server.address().port}/ (Ctrl-C ends)`),
    (error) => {
      console.error(`serve: ${error.message}`);
      process.exit(1);
    });
}
