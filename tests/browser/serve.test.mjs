// SPDX-License-Identifier: MIT
// The page's server: what it serves from its folder, what it refuses, the headers that make
// the page cross-origin isolated, its answers to a repeat request, compression, the forms of a
// request's target, what it holds for a client that does not read, its caps, and the command's
// checks of its arguments.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { once } from 'node:events';
import http from 'node:http';
import net from 'node:net';
import { mkdirSync, mkdtempSync, rmSync, symlinkSync, utimesSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { brotliDecompressSync, gunzipSync } from 'node:zlib';

import { encodingFor, serve, targetPath } from '../../platform/web/serve.mjs';

const SERVE = join(dirname(fileURLToPath(import.meta.url)), '../../platform/web/serve.mjs');
const MODULE = Buffer.alloc(4096, 'wasm ');  // large enough to be sent compressed
// Larger than what the system buffers between two sockets (some megabytes), many times over.
const BIG = Buffer.alloc(8 << 20, 'big ');

let root, server, plain;
before(async () => {
  root = mkdtempSync(join(tmpdir(), 'hexora-serve-'));
  mkdirSync(join(root, 'site', 'ru'), { recursive: true });
  mkdirSync(join(root, 'site', '.hidden'));
  writeFileSync(join(root, 'site', 'index.html'), '<!doctype html>');
  writeFileSync(join(root, 'site', 'hexora.wasm'), 'wasm');
  writeFileSync(join(root, 'site', 'ru', 'hexora.dat'), 'book');
  writeFileSync(join(root, 'site', 'CMakeCache.txt'), 'cache');
  writeFileSync(join(root, 'site', '.hidden', 'page.js'), 'hidden');
  writeFileSync(join(root, 'secret.js'), 'outside');
  writeFileSync(join(root, 'site', 'hexora.js'), MODULE);
  writeFileSync(join(root, 'site', 'big.lin'), BIG);
  // A build tree inside the folder, as the browser build keeps its own.
  mkdirSync(join(root, 'site', 'cmake', 'bench'), { recursive: true });
  writeFileSync(join(root, 'site', 'cmake', 'CMakeCache.txt'), 'cache');
  writeFileSync(join(root, 'site', 'cmake', 'bench', 'polls.html'), 'bench');
  writeFileSync(join(root, 'site', 'cmake', 'module.js'), 'object');
  // Links: out of the folder to a file and to a folder, and one that stays inside.
  mkdirSync(join(root, 'outside'));
  writeFileSync(join(root, 'outside', 'page.js'), 'outside');
  symlinkSync(join(root, 'secret.js'), join(root, 'site', 'passwd.html'));
  symlinkSync(join(root, 'outside'), join(root, 'site', 'out'));
  symlinkSync(join(root, 'site', 'ru', 'hexora.dat'), join(root, 'site', 'book.dat'));
  server = await serve(join(root, 'site'), { port: 0 });
  plain = await serve(join(root, 'site'), { port: 0, isolated: false });
});
after(() => {
  server.close();
  plain.close();
  rmSync(root, { recursive: true, force: true });
});

// Resolves once check() holds, looked at each time the server has done something; a failsafe
// of a minute names what was awaited.
async function until(check, what) {
  for (const deadline = Date.now() + 60000; !check();) {
    if (Date.now() > deadline) throw new Error(`still waiting for ${what}`);
    await new Promise((done) => setTimeout(done, 10));
  }
}

// A connection of our own that sends what it is given and reads only when told: connected,
// its bytes as they come once reading (taken), and whether it closed.
async function connect(on) {
  const socket = net.connect(on.address().port, '127.0.0.1');
  socket.pause();
  const client = { socket, taken: [], closed: false };
  socket.on('data', (chunk) => client.taken.push(chunk));
  socket.on('error', () => {});
  socket.on('close', () => { client.closed = true; });
  await once(socket, 'connect');
  return client;
}

// The answers in bytes, one after another: [{ status, headers, body }].
function answersIn(bytes) {
  const answers = [];
  for (let at = 0; at < bytes.length;) {
    const end = bytes.indexOf('\r\n\r\n', at);
    assert.ok(end > at, 'an answer\'s head');
    const [line, ...fields] = bytes.subarray(at, end).toString('latin1').split('\r\n');
    const headers = Object.fromEntries(fields.map((f) => f.split(/: */, 2))
      .map(([k, v]) => [k.toLowerCase(), v]));
    const length = Number(headers['content-length'] ?? 0);
    answers.push({ status: Number(line.split(' ')[1]), headers,
      body: bytes.subarray(end + 4, end + 4 + length) });
    at = end + 4 + length;
  }
  return answers;
}

// A raw request, so that a path reaches the server as written (fetch would resolve ".."); the
// body as it came (raw) and decoded.
function get(on, path, method = 'GET', headers = {}) {
  return new Promise((done, failed) => {
    const request = http.request({ host: '127.0.0.1', port: on.address().port, path, method,
      headers }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => {
        const raw = Buffer.concat(chunks);
        const decode = { br: brotliDecompressSync, gzip: gunzipSync }[
          response.headers['content-encoding']] ?? ((bytes) => bytes);
        done({ status: response.statusCode, headers: response.headers,
          type: response.headers['content-type'],
          opener: response.headers['cross-origin-opener-policy'] ?? null,
          embedder: response.headers['cross-origin-embedder-policy'] ?? null,
          raw, body: decode(raw).toString() });
      });
    });
    request.on('error', failed);
    request.end();
  });
}

test('the page\'s files, with their types', async () => {
  for (const [path, type, body] of [
    ['/', 'text/html; charset=utf-8', '<!doctype html>'],
    ['/index.html?book=ru', 'text/html; charset=utf-8', '<!doctype html>'],
    ['/hexora.wasm', 'application/wasm', 'wasm'],
    ['/ru/hexora.dat', 'application/octet-stream', 'book'],
    ['/ru/%68exora.dat', 'application/octet-stream', 'book'],
  ]) {
    const answer = await get(server, path);
    assert.deepEqual([answer.status, answer.type, answer.body], [200, type, body], path);
  }
});

test('nothing outside the folder, hidden or of another kind', async () => {
  for (const path of ['/../secret.js', '/%2e%2e/secret.js', '/ru/../../secret.js',
    '/.hidden/page.js', '/CMakeCache.txt', '/missing.js', '/ru/', '/%zz', '/a%00.js',
    '/cmake/bench/polls.html', '/cmake/module.js', '/passwd.html', '/out/page.js']) {
    const answer = await get(server, path);
    assert.equal(answer.status, 404, path);
    assert.equal(answer.headers['x-content-type-options'], 'nosniff', path);
  }
  const linked = await get(server, '/book.dat');
  assert.deepEqual([linked.status, linked.body], [200, 'book'], 'a link inside the folder');
  for (const method of ['POST', 'PUT', 'DELETE', 'OPTIONS']) {
    const refused = await get(server, '/', method);
    assert.deepEqual([refused.status, refused.headers.allow], [405, 'GET, HEAD'], method);
  }
  const head = await get(server, '/hexora.wasm', 'HEAD');
  assert.deepEqual([head.status, head.body], [200, '']);
});

test('isolation headers unless asked to leave them off', async () => {
  for (const [on, opener, embedder] of [[server, 'same-origin', 'require-corp'],
    [plain, null, null]]) {
    const answer = await get(on, '/');
    assert.deepEqual([answer.opener, answer.embedder], [opener, embedder]);
  }
});

test('a repeat is answered 304 by the tag or the date, a changed file 200 again', async () => {
  const first = await get(server, '/index.html');
  const { etag, 'last-modified': modified } = first.headers;
  assert.match(etag, /^"[^"]+"$/);
  assert.equal(first.headers['x-content-type-options'], 'nosniff');
  assert.equal(first.headers['cache-control'], 'no-cache');
  for (const [what, headers, status] of [
    ['the tag', { 'If-None-Match': etag }, 304],
    ['the tag among others', { 'If-None-Match': `"other", W/${etag}` }, 304],
    ['another tag', { 'If-None-Match': '"other"' }, 200],
    ['the date', { 'If-Modified-Since': modified }, 304],
    ['an earlier date', { 'If-Modified-Since': new Date(Date.parse(modified) - 5000).toUTCString() }, 200],
    ['another tag with the date', { 'If-None-Match': '"other"', 'If-Modified-Since': modified }, 200],
  ]) {
    const answer = await get(server, '/index.html', 'GET', headers);
    assert.equal(answer.status, status, what);
    assert.equal(answer.raw.length, status === 304 ? 0 : 15, what);
  }
  // The file rewritten: a new tag, and the new bytes for the old tag.
  const file = join(root, 'site', 'index.html');
  writeFileSync(file, '<!doctype html><title>new</title>');
  utimesSync(file, new Date(), new Date(Date.now() + 10000));
  const changed = await get(server, '/index.html', 'GET', { 'If-None-Match': etag });
  assert.deepEqual([changed.status, changed.body], [200, '<!doctype html><title>new</title>']);
  assert.notEqual(changed.headers.etag, etag);
  writeFileSync(file, '<!doctype html>');
});

test('brotli or gzip as the request accepts them, each with its own tag', async () => {
  const tags = new Set();
  for (const [accept, encoding] of [['gzip, deflate, br', 'br'], ['gzip', 'gzip'],
    ['br;q=0, gzip;q=0.5', 'gzip'], ['identity', undefined], [undefined, undefined]]) {
    const answer = await get(server, '/hexora.js', 'GET',
      accept === undefined ? {} : { 'Accept-Encoding': accept });
    assert.equal(answer.headers['content-encoding'], encoding, String(accept));
    assert.equal(answer.headers.vary, 'Accept-Encoding');
    assert.equal(answer.body, MODULE.toString(), `${accept}: the file`);
    assert.equal(Number(answer.headers['content-length']), answer.raw.length);
    if (encoding) assert.ok(answer.raw.length < MODULE.length / 10, `${encoding} compresses`);
    tags.add(answer.headers.etag);
    const again = await get(server, '/hexora.js', 'GET', { 'Accept-Encoding': accept ?? '',
      'If-None-Match': answer.headers.etag });
    assert.equal(again.status, 304, `${accept}: the repeat`);
  }
  assert.equal(tags.size, 3, 'one tag for each encoding');
  // A small file is sent as it is.
  assert.equal((await get(server, '/ru/hexora.dat', 'GET', { 'Accept-Encoding': 'br' }))
    .headers['content-encoding'], undefined);
  assert.deepEqual([encodingFor('*'), encodingFor('*;q=0'), encodingFor('GZIP')],
    ['br', null, 'gzip']);
});

test('a target in absolute form is taken as its path, any other form refused', async () => {
  const port = server.address().port;
  for (const [target, status, body] of [
    [`http://127.0.0.1:${port}/index.html`, 200, '<!doctype html>'],
    [`HTTP://elsewhere.example/ru/hexora.dat`, 200, 'book'],
    [`https://127.0.0.1:${port}/ru/%68exora.dat?x=1`, 200, 'book'],
    [`http://127.0.0.1:${port}`, 200, '<!doctype html>'],
    [`http://127.0.0.1:${port}?book=ru`, 200, '<!doctype html>'],
    [`http://127.0.0.1:${port}/../secret.js`, 404, 'not found\n'],
    [`http://127.0.0.1:${port}/%2e%2e/secret.js`, 404, 'not found\n'],
    [`http://127.0.0.1:${port}/cmake/module.js`, 404, 'not found\n'],
    [`ftp://127.0.0.1:${port}/index.html`, 400, 'bad request target\n'],
    ['*', 400, 'bad request target\n'],
    ['index.html', 400, null],  // refused by the parser itself
  ]) {
    const answer = await get(server, target);
    assert.deepEqual([answer.status, body === null ? null : answer.body], [status, body], target);
  }
  // As a client sends it that shuts its side once it has asked (HTTP/1.0, no Host).
  const client = await connect(server);
  client.socket.resume();
  client.socket.end(`GET http://127.0.0.1:${port}/ru/hexora.dat HTTP/1.0\r\n\r\n`);
  await until(() => client.closed, 'the connection closed');
  assert.deepEqual(answersIn(Buffer.concat(client.taken)).map((a) => [a.status, a.body.toString()]),
    [[200, 'book']]);
  for (const [target, path] of [['/a?b', '/a?b'], ['http://h', '/'], ['http://h?q', '/?q'],
    ['http://h:1/x/', '/x/'], ['http:/x', null], ['http://h#x', null], ['//h/x', '//h/x']])
    assert.equal(targetPath(target), path, target);
});

test('a client that asks and never reads is answered as fast as it takes, and holds little', async () => {
  const limited = await serve(join(root, 'site'), { port: 0, limits: { queued: 4 } });
  let waited = 0;
  limited.on('waiting', () => waited++);
  try {
    // Forty requests at once, each for megabytes: far more than the system can take in.
    const targets = Array.from({ length: 40 }, (_, i) => (i % 2 ? '/ru/hexora.dat' : '/big.lin'));
    const client = await connect(limited);
    client.socket.write(targets.map((t) => `GET ${t} HTTP/1.1\r\nHost: x\r\n\r\n`).join(''));
    await until(() => waited > 0 && limited.held().waiting === 4, 'the answers waiting on the client');
    const held = limited.held();
    assert.deepEqual([held.connections, held.answering], [1, 1], 'one answer at a time');
    // An answer in hand and one piece of it, the requests not yet read: tens of kilobytes for
    // the hundreds of megabytes asked.
    assert.ok(held.buffered < 64 * 1024, `${held.buffered} bytes held`);
    // Reading now: every answer, in order, whole.
    client.socket.resume();
    const size = { '/big.lin': BIG.length, '/ru/hexora.dat': 4 };
    const expected = targets.reduce((sum, t) => sum + size[t], 0);
    await until(() => client.taken.reduce((sum, c) => sum + c.length, 0) >=
      expected + targets.length * 100 && answersIn(Buffer.concat(client.taken)).length === targets.length,
    'all forty answers');
    const answers = answersIn(Buffer.concat(client.taken));
    assert.deepEqual(answers.map((a) => [a.status, a.body.length]),
      targets.map((t) => [200, size[t]]));
    assert.ok(answers[0].body.equals(BIG));
    assert.equal(answers[1].body.toString(), 'book');
    client.socket.destroy();
    await until(() => limited.held().connections === 0, 'the connection gone');
  } finally {
    limited.close();
    limited.closeAllConnections();
  }
});

test('the caps: connections beyond the limit closed at once, idle and stalled ones closed', async () => {
  // Two connections at most: a third is closed unanswered, then one more once one has gone.
  const capped = await serve(join(root, 'site'), { port: 0, limits: { connections: 2 } });
  try {
    const [first, second] = [await connect(capped), await connect(capped)];
    await until(() => capped.held().connections === 2, 'two connections');
    const dropped = once(capped, 'drop');
    const third = await connect(capped);
    third.socket.resume();
    third.socket.write('GET / HTTP/1.1\r\nHost: x\r\n\r\n');
    await dropped;
    await until(() => third.closed, 'the third connection closed');
    assert.deepEqual(third.taken, []);
    first.socket.destroy();
    await until(() => capped.held().connections === 1, 'the first connection gone');
    const answer = await get(capped, '/ru/hexora.dat');
    assert.deepEqual([answer.status, answer.body], [200, 'book']);
    second.socket.destroy();
  } finally {
    capped.close();
    capped.closeAllConnections();
  }
  // A connection that sends nothing is closed once idle.
  const impatient = await serve(join(root, 'site'), { port: 0, limits: { idle: 50 } });
  try {
    const silent = await connect(impatient);
    silent.socket.resume();
    await until(() => silent.closed, 'the silent connection closed');
    assert.deepEqual(silent.taken, []);
    await until(() => impatient.held().connections === 0, 'the server holding no connection');
  } finally {
    impatient.close();
  }
  // One whose answer waits on it unread, once it has been idle for the time the server gives
  // (set here once the answer waits, so that nothing else can run out of time first).
  const patient = await serve(join(root, 'site'), { port: 0 });
  try {
    const stalled = once(patient, 'waiting');
    const reader = await connect(patient);
    reader.socket.write('GET /big.lin HTTP/1.1\r\nHost: x\r\n\r\n'.repeat(3));
    const [socket] = await stalled;
    assert.equal(patient.held().waiting, 3);
    socket.setTimeout(1);
    await until(() => patient.held().connections === 0 && patient.held().waiting === 0,
      'the server holding nothing');
    assert.equal(patient.held().buffered, 0);
    // The client, reading now, finds the connection closed before its answers were all sent.
    reader.socket.resume();
    await until(() => reader.closed, 'the stalled connection closed');
    assert.ok(Buffer.concat(reader.taken).length < 3 * BIG.length);
  } finally {
    patient.close();
  }
});

test('the command refuses a folder that is not there and a port that is no decimal number', () => {
  for (const [args, words] of [
    [[join(root, 'missing')], /missing: no such folder/],
    [[join(root, 'secret.js')], /secret\.js: not a folder/],
    [[join(root, 'site'), '0x10'], /decimal number from 0 to 65535, not "0x10"/],
    [[join(root, 'site'), '65536'], /not "65536"/],
    [[join(root, 'site'), '-1'], /not "-1"/],
    [[join(root, 'site'), '1e3'], /not "1e3"/],
    [[join(root, 'site'), ''], /not ""/],
    [[], /usage: node serve\.mjs DIR \[PORT\]/],
  ]) {
    const run = spawnSync(process.execPath, [SERVE, ...args], { encoding: 'utf8', timeout: 10000 });
    assert.equal(run.status, 2, args.join(' '));
    assert.match(run.stderr, words, args.join(' '));
  }
});
