// The page's server: what it serves from its folder, what it refuses, and the headers that
// make the page cross-origin isolated.
import assert from 'node:assert/strict';
import http from 'node:http';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { serve } from '../../platform/web/serve.mjs';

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
  server = await serve(join(root, 'site'), { port: 0 });
  plain = await serve(join(root, 'site'), { port: 0, isolated: false });
});
after(() => {
  server.close();
  plain.close();
  rmSync(root, { recursive: true, force: true });
});

// A raw request, so that a path reaches the server as written (fetch would resolve "..").
function get(on, path, method = 'GET') {
  return new Promise((done, failed) => {
    const request = http.request({ host: '127.0.0.1', port: on.address().port, path, method },
      (response) => {
        let body = '';
        response.on('data', (chunk) => { body += chunk; });
        response.on('end', () => done({ status: response.statusCode,
          type: response.headers['content-type'],
          opener: response.headers['cross-origin-opener-policy'] ?? null,
          embedder: response.headers['cross-origin-embedder-policy'] ?? null, body }));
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
    '/.hidden/page.js', '/CMakeCache.txt', '/missing.js', '/ru/', '/%zz', '/a%00.js']) {
    assert.equal((await get(server, path)).status, 404, path);
  }
  assert.equal((await get(server, '/', 'POST')).status, 405);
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
