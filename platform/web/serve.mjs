// SPDX-License-Identifier: MIT
// Serves the browser build on 127.0.0.1 with the headers that make the page cross-origin
// isolated, which shared memory needs: `node serve.mjs DIR [PORT]` (port 0 picks a free one).
// Only files of the page's kinds are served, from DIR and below, never from a build tree in it
// nor through a link that leads out of it; anything else is not found. A repeat request is
// answered 304 by the file's tag, and the text and module are sent compressed. No client can
// make it hold more than a little: a connection's requests are answered one after another, each
// answer only as fast as the client takes it, and the connections, the requests waiting on one
// and the time one may pass idle are capped (LIMITS).
import { createServer } from 'node:http';
import { readFile, realpath, stat } from 'node:fs/promises';
import { statSync } from 'node:fs';
import { dirname, extname, join, resolve, sep } from 'node:path';
import { Duplex } from 'node:stream';
import { finished } from 'node:stream/promises';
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
// An answer goes to the connection in pieces of this size, the next once the last is taken.
const PIECE = 16 * 1024;

// The connections open at once (one more is closed as it comes); the requests that one
// connection may have waiting for their answers (what a client sends beyond them stays unread
// until it has taken those answers); and the milliseconds a connection may pass with nothing
// sent or taken before it is closed. A browser opens six connections to a server and sends one
// request at a time on each.
export const LIMITS = { connections: 4096, queued: 8, idle: 10_000 };
// A request head ends with an empty line.
const HEAD_END = Buffer.from('\r\n\r\n');

// A connection as the HTTP parser sees it: what the client sends, handed on up to the end of
// one request head at a time, and only while room() says the connection may have one more
// request waiting. Meanwhile the socket is not read, so a client that sends and never reads
// fills its own buffers, not the server's, and a connection whose answers wait on its client
// stays idle, whatever it sends, until it is closed for it. The end of what the client sends
// is handed on once no request waits (answered() says so): a client that has sent its last
// request and shut its side still gets its answers.
class Gate extends Duplex {
  constructor(socket, room, answered) {
    super({ allowHalfOpen: true });
    this.socket = socket;
    this.room = room;
    this.answered = answered;
    this.held = Buffer.alloc(0);
    this.ended = false;
    socket.on('data', (chunk) => {
      this.held = this.held.length ? Buffer.concat([this.held, chunk]) : chunk;
      this.pass();
    });
    socket.on('end', () => {
      this.ended = true;
      this.pass();
    });
    socket.on('timeout', () => this.emit('timeout'));
    socket.on('error', (error) => this.destroy(error));
    socket.on('close', () => this.destroy());
    this.on('resume', () => process.nextTick(() => this.pass()));
  }

  // Hands the parser what it may have now. Each piece is pushed while the parser reads (flowing,
  // nothing left over), so that it has been parsed, and any request in it counted, on return.
  pass() {
    while (this.held.length && this.readableFlowing && !this.readableLength && !this.destroyed &&
           this.room()) {
      const end = this.held.indexOf(HEAD_END);
      const piece = end < 0 ? this.held.length : end + HEAD_END.length;
      const head = this.held.subarray(0, piece);
      this.held = this.held.subarray(piece);
      this.push(head);
    }
    if (this.held.length) this.socket.pause();
    else if (!this.ended) this.socket.resume();
    else if (this.answered() && !this.readableEnded) this.push(null);
  }

  _read() {
    process.nextTick(() => this.pass());
  }

  _write(chunk, encoding, done) {
    this.socket.write(chunk, encoding, done);
  }

  _final(done) {
    this.socket.end(done);
  }

  _destroy(error, done) {
    this.socket.destroy();
    done(error);
  }

  destroySoon() {
    this.end();
    if (this.writableFinished) this.destroy();
    else this.once('finish', () => this.destroy());
  }

  setTimeout(ms) {
    this.socket.setTimeout(ms);
    return this;
  }

  setNoDelay(on) {
    this.socket.setNoDelay(on);
    return this;
  }

  setKeepAlive(...args) {
    this.socket.setKeepAlive(...args);
    return this;
  }

  get remoteAddress() { return this.socket.remoteAddress; }
  get remotePort() { return this.socket.remotePort; }
  // The bytes held for this client: its answers not yet taken, and what it sent, not yet read.
  get buffered() { return this.writableLength + this.socket.writableLength + this.held.length; }
}

// The path and query of a request's target: as it came in origin form ("/index.html"), from
// an absolute form ("http://127.0.0.1:8080/index.html"), which a server must take as well, its
// host ignored like the Host header; null for any other form.
export function targetPath(target) {
  if (target.startsWith('/')) return target;
  const absolute = /^https?:\/\/[^/?#]*([/?][^#]*)?$/i.exec(target);
  if (!absolute) return null;
  const rest = absolute[1] ?? '/';
  return rest.startsWith('?') ? '/' + rest : rest;
}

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
// then say that it cannot run); limits overrides some of LIMITS. Resolves to the server once it
// listens. Its held() says what it holds for its clients: { connections, waiting: requests not
// yet answered, answering: answers begun, buffered: bytes sent but not yet taken, and bytes
// received but not yet read }; it emits 'waiting' with the socket whenever an answer waits for
// its client to take what it has been sent.
export function serve(root, { port = 8080, isolated = true, limits = {} } = {}) {
  const { connections, queued, idle } = { ...LIMITS, ...limits };
  const bodies = new Map();  // file and encoding -> { tag, body }, the last version sent
  const gates = new Set();
  const lines = new WeakMap();  // a gate -> its answers in order: { waiting, answering, done }
  const server = createServer();
  server.maxConnections = connections;
  server.timeout = idle;
  server.keepAliveTimeout = Math.min(server.keepAliveTimeout, idle);

  // The parser that createServer set to take each connection takes it through its gate.
  const [parse, ...others] = server.listeners('connection');
  if (!parse || others.length) throw new Error('serve: the HTTP server takes its connections otherwise');
  server.removeListener('connection', parse);
  server.on('connection', (socket) => {
    const line = { waiting: 0, answering: 0, done: Promise.resolve() };
    const gate = new Gate(socket, () => line.waiting < queued, () => line.waiting === 0);
    lines.set(gate, line);
    gates.add(gate);
    gate.once('close', () => gates.delete(gate));
    parse.call(server, gate);
  });
  server.on('request', (request, response) => {
    const gate = request.socket;
    const line = lines.get(gate);
    line.waiting++;
    line.done = line.done.then(() => {
      line.answering++;
      return answer(request, response);
    }).catch(() => {}).finally(() => {
      line.answering--;
      line.waiting--;
      gate.pass();
    });
  });
  server.held = () => {
    let waiting = 0, answering = 0, buffered = 0;
    for (const gate of gates) {
      waiting += lines.get(gate).waiting;
      answering += lines.get(gate).answering;
      buffered += gate.buffered;
    }
    return { connections: gates.size, waiting, answering, buffered };
  };

  // The answer to one request; resolves once it is all taken, or the connection gone.
  async function answer(request, response) {
    if (request.socket.destroyed) return;
    const headers = { ...ALWAYS, ...(isolated ? ISOLATION : {}) };
    const path = targetPath(request.url || '/');
    if (path === null) {
      response.writeHead(400, { ...headers, 'Content-Type': 'text/plain; charset=utf-8' });
      return send(response, Buffer.from('bad request target\n'));
    }
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      response.writeHead(405, { ...headers, Allow: ALLOWED });
      return send(response, null);
    }
    const named = fileFor(root, path);
    const file = named && await pageFile(root, named);
    let body;
    try {
      if (!file) throw new Error('not found');
      const info = await stat(file);
      const encoding = info.size >= SMALLEST_COMPRESSED ? encodingFor(request.headers['accept-encoding']) : null;
      const version = `${info.size.toString(16)}-${Math.floor(info.mtimeMs).toString(16)}`;
      const tag = `"${version}${encoding ? '-' + encoding : ''}"`;
      Object.assign(headers, { ETag: tag, 'Last-Modified': info.mtime.toUTCString(),
        Vary: 'Accept-Encoding' });
      if (unchanged(request, tag, info.mtimeMs)) {
        response.writeHead(304, headers);
        return send(response, null);
      }
      body = await bodyOf(file, encoding, tag);
      if (encoding) headers['Content-Encoding'] = encoding;
    } catch {
      response.writeHead(404, { ...headers, 'Content-Type': 'text/plain; charset=utf-8' });
      return send(response, Buffer.from('not found\n'));
    }
    response.writeHead(200, { ...headers, 'Content-Type': TYPES[extname(named)],
      'Content-Length': body.length });
    return send(response, request.method === 'HEAD' ? null : body);
  }

  // The file's bytes in the encoding, kept while its tag stays the same: every connection that
  // asks for a file is sent the one copy.
  async function bodyOf(file, encoding, tag) {
    const key = `${file}\0${encoding}`;
    const kept = bodies.get(key);
    if (kept && kept.tag === tag) return kept.body;
    let body = await readFile(file);
    if (encoding === 'br')
      body = brotliCompressSync(body, { params: { [zlib.BROTLI_PARAM_SIZE_HINT]: body.length } });
    else if (encoding === 'gzip')
      body = gzipSync(body, { level: 9 });
    bodies.set(key, { tag, body });
    return body;
  }

  // Sends body (or none) and ends the answer: a piece at a time, the next once the connection
  // has taken what was before it.
  async function send(response, body) {
    for (let at = 0; body && at < body.length; at += PIECE) {
      if (response.write(body.subarray(at, at + PIECE))) continue;
      server.emit('waiting', response.socket);
      if (!(await drained(response))) return;
    }
    response.end();
    await finished(response);
  }
  return new Promise((done, failed) => {
    server.once('error', failed);
    server.listen(port, '127.0.0.1', () => done(server));
  });
}

// Resolves to true once the answer's connection has taken what it was sent, false if it closed.
function drained(response) {
  if (response.destroyed) return Promise.resolve(false);
  return new Promise((done) => {
    const end = (taken) => () => {
      response.off('drain', onDrain);
      response.off('close', onClose);
      done(taken);
    };
    const onDrain = end(true), onClose = end(false);
    response.on('drain', onDrain);
    response.on('close', onClose);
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
