// SPDX-License-Identifier: MIT
// What the page downloads, and its service worker: a module fetched once for the page and its
// worker, the service worker registered once the first prompt stands, and nothing again for a
// new consultation; from a plain static host that sends no isolation headers the page reloads under
// the worker's own and consults; after one visit it consults with its server gone, in either
// book; a page reloads under the worker, even one whose thread was busy as the worker took it
// over; a new build's worker takes the old one's place and its cache.
import assert from 'node:assert/strict';
import { existsSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, resolve, sep } from 'node:path';
import { after, before, test } from 'node:test';

import * as h from './harness.mjs';

const BUILD = process.env.HEXORA_WEB_SITE;
h.needBrowserBuild(BUILD);

const TOP = '╔' + '═'.repeat(53) + '╤' + '═'.repeat(24) + '╗';
const BOOKS = {
  'hexora.dat': h.book((n) => [`Hexagram ${n}`, 'An English line.']),
  'ru/hexora.dat': h.book((n) => [`Гексаграмма ${n}`, 'Русская строка.']),
};

let browser;
before(async () => { browser = await h.launch(); });
after(async () => { await browser?.close(); });

// A static host as plain as they come: the file and its type, no other header.
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.dat': 'application/octet-stream', '.svg': 'image/svg+xml',
  '.webmanifest': 'application/manifest+json' };
function plainHost(dir) {
  const server = createServer((request, response) => {
    let path = new URL(request.url, 'http://host').pathname;
    if (path.endsWith('/')) path += 'index.html';
    const file = resolve(join(dir, decodeURIComponent(path)));
    try {
      if (!file.startsWith(dir + sep) || !statSync(file).isFile()) throw new Error('none');
      response.writeHead(200, { 'Content-Type': TYPES[extname(file)] || 'text/plain' });
      response.end(readFileSync(file));
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((done) => server.listen(0, '127.0.0.1', () => done(server)));
}

// Runs body(page, served, context) on a served copy of the page with its worker, in a fresh
// browser context.
async function withWorker(options, body) {
  const served = await h.site(BUILD, BOOKS, { worker: true, ...options });
  const context = await browser.createBrowserContext();
  try {
    await body(await context.newPage(), served, context);
  } finally {
    await context.close();
    served.close();
  }
}

const state = (page) => page.evaluate(async () => ({
  isolated: window.crossOriginIsolated,
  controlled: navigator.serviceWorker.controller !== null,
  caches: await caches.keys(),
  title: document.title,
}));

// Waits for check() to hold; a check cut short by the page's navigation is tried again.
async function waitFor(what, check) {
  for (let i = 0; i < 100; i++) {
    try {
      if (await check()) return;
    } catch (error) {
      if (!/context was destroyed|navigat/i.test(error.message)) throw error;
    }
    await h.sleep(100);
  }
  throw new Error(`${what} never came`);
}

// Six keys, then the record's first row on the screen. The run's prompt is awaited in the
// reading, which shows the last run's screen until the new run's first frame (the canvas shows
// the same prompt after the end, so it cannot tell the two apart).
async function consult(page, first, what) {
  // The prompt stands: at the first load and once a run has ended, the next one's.
  await page.waitForFunction(() => document.getElementById('screen')?.dataset.phase === 'casting',
    { polling: 50, timeout: 30000 });
  await h.press(page, ['a', 'b', 'c', 'd', 'e', 'f']);
  const rows = await h.waitRow(page, 23, TOP, what);
  assert.match(rows[0], first, what);
}

// The requests the server answers, as 'status path', from now on.
function requests(served) {
  const log = [];
  served.server.on('request', (request, response) =>
    response.on('finish', () => log.push(`${response.statusCode} ${request.url}`)));
  return log;
}

for (const worker of [false, true]) {
  test(`the module downloaded once, nothing again for a new consultation${worker ? ', with the worker' : ''}`,
    () => withWorker({ worker }, async (page, served) => {
      const log = requests(served);
      await page.goto(served.url);
      await consult(page, /^Hexagram \d+$/, 'the first run');
      if (worker) await waitFor('the worker', async () => (await state(page)).controlled);
      await h.sleep(500);
      const downloads = (path) => log.filter((line) => line === `200 /${path}`).length;
      // The worker's own script only where this emscripten writes one.
      for (const file of ['hexora.js', 'hexora.wasm', h.WORKER_FILE].filter((f) => existsSync(join(BUILD, f))))
        assert.equal(downloads(file), 1, `${file} on the first load: ${log.join(', ')}`);
      // The worker comes once the prompt stands, so its own requests for the files meet none
      // of the page's still under way (one for the module then fetched it again in Firefox ESR
      // 140) and take nothing from the page's way to its prompt.
      if (worker) {
        for (const file of ['hexora.js', 'hexora.wasm', h.WORKER_FILE, 'hexora.dat'].filter((f) => existsSync(join(BUILD, f))))
          assert.ok(log.indexOf(`200 /${h.WORKER}`) > log.indexOf(`200 /${file}`),
            `the worker before ${file}: ${log.join(', ')}`);
      }
      const first = log.length;
      await h.press(page, ['Enter']);
      assert.equal(await h.waitStatus(page, 'the first run'), 0);
      await consult(page, /^Hexagram \d+$/, 'the new consultation');
      const again = log.slice(first);
      // Without the worker, the server's tags answer; with it, its cache does, and the browser
      // may ask whether the worker is still the same.
      assert.deepEqual(again.filter((line) => !line.startsWith('304 ')), [], 'downloads again');
      if (worker)
        assert.deepEqual(again.filter((line) => line !== `304 /${h.WORKER}`), [], 'requests again');
    }));
}

// The host lacks one of the build's files (the Russian book): the worker is had all the same.
test('a host that sends no isolation headers: the page reloads under the worker\'s, and consults',
  () => withWorker({ start: plainHost }, async (page, served) => {
    rmSync(join(served.dir, 'ru'), { recursive: true });
    const plain = await fetch(served.url);
    assert.equal(plain.headers.get('cross-origin-embedder-policy'), null, 'the host is plain');
    await page.goto(served.url);
    await waitFor('the reload under the worker', async () => (await state(page)).isolated);
    await consult(page, /^Hexagram \d+$/, 'the reloaded page');
    const now = await state(page);
    assert.deepEqual([now.isolated, now.controlled], [true, true]);
    assert.equal(await page.$eval('#explain', (line) => line.hidden), true, 'the explanation');
  }));

test('after one visit the page consults with its server gone, in either book', () =>
  withWorker({}, async (page, served) => {
    await page.goto(served.url);
    await h.waitRow(page, 1, h.PROMPT, 'the first visit');
    await waitFor('the worker', async () => (await state(page)).controlled);
    served.stop();
    const missing = await page.evaluate(() => fetch('missing.js').then(() => 'reached', () => 'failed'));
    assert.equal(missing, 'failed', 'the server still answers');
    await page.reload();
    await consult(page, /^Hexagram \d+$/, 'offline');
    await page.goto(`${served.url}?book=ru`);
    await consult(page, /^Гексаграмма \d+$/, 'offline, the Russian book');
    assert.equal((await state(page)).isolated, true);

    // Installable: the manifest, its icons and its start page kept offline too.
    const manifest = await page.evaluate(async () => {
      const at = document.querySelector('link[rel=manifest]').href;
      const read = await (await fetch(at)).json();
      const reached = async (path) => (await fetch(new URL(path, at))).ok;
      return { display: read.display, start: await reached(read.start_url),
        icons: await Promise.all(read.icons.map((icon) => reached(icon.src))) };
    });
    assert.deepEqual(manifest, { display: 'standalone', start: true, icons: [true, true, true] });
    if (h.ENGINE === 'chromium') {
      const read = await (await page.createCDPSession()).send('Page.getAppManifest');
      assert.deepEqual(read.errors, [], 'Chromium reads the manifest');
    }
  }));

// Loads the page, waits for its worker to serve it and reloads it: the prompt both times.
async function reloadAtPrompt(page, served, what) {
  await page.goto(served.url);
  await h.waitRow(page, 1, h.PROMPT, `${what}: the first load`);
  await waitFor('the worker', async () => (await state(page)).controlled);
  await page.reload();
  await h.waitRow(page, 1, h.PROMPT, `${what}: the reload`);
}

// Four times over, each in a fresh context, since whether the program's thread is already
// polling when the worker takes the page over is a matter of timing.
test('a page at the prompt reloads under its worker, time after time', async () => {
  for (let i = 0; i < 4; i++)
    await withWorker({}, (page, served) => reloadAtPrompt(page, served, `time ${i + 1}`));
});

// The same with a thread of the page's own that never returns to its events from the start, so
// it is surely busy as the worker takes the page over: Firefox takes over such a thread too, and
// a worker whose activation waited for that held every visit it served.
test('a page whose thread is busy as the worker takes it over reloads under the worker', () =>
  withWorker({}, (page, served) => {
    writeFileSync(join(served.dir, 'busy.js'), 'for (;;) {}\n');
    const index = join(served.dir, 'index.html');
    writeFileSync(index, readFileSync(index, 'utf8').replace('<script src="page.js">',
      '<script>new Worker(\'busy.js\');</script>\n<script src="page.js">'));
    return reloadAtPrompt(page, served, 'a busy thread');
  }));

test('a new build\'s worker replaces the old one and its cache once no old page is open', () =>
  withWorker({}, async (page, served, context) => {
    await page.goto(served.url);
    await h.waitRow(page, 1, h.PROMPT, 'the old build');
    await waitFor('the worker', async () => (await state(page)).controlled);
    const [old] = (await state(page)).caches;
    assert.match(old, /^hexora-[0-9a-f]{16}$/);

    // The new build: another page and the worker that names it.
    const worker = join(served.dir, h.WORKER);
    writeFileSync(worker, readFileSync(worker, 'utf8').replace(/const VERSION = '[^']*'/,
      "const VERSION = '0123456789abcdef'"));
    const index = join(served.dir, 'index.html');
    writeFileSync(index, readFileSync(index, 'utf8').replace('<title>', '<title>New: '));
    await page.reload();
    assert.doesNotMatch((await state(page)).title, /^New/, 'the old page, while its worker serves');
    await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
    await waitFor('the new worker', () => page.evaluate(async () =>
      (await navigator.serviceWorker.getRegistration()).waiting !== null));
    await page.close();

    const fresh = await context.newPage();
    await waitFor('the new build', async () => {
      await fresh.goto(served.url);
      return /^New: /.test((await state(fresh)).title);
    });
    await waitFor('the old cache gone', async () =>
      (await state(fresh)).caches.join() === 'hexora-0123456789abcdef');
    await consult(fresh, /^Hexagram \d+$/, 'the new build');
  }));
