// SPDX-License-Identifier: MIT
// What the browser tests and benchmarks share: a copy of the page in a folder of its own with
// the books a case chooses, served as `make serve` serves it; the system's headless browser
// (Chromium, or Firefox with HEXORA_ENGINE=firefox); the screen read back from the canvas, and
// the page's own text rows.
import { execFileSync, spawnSync } from 'node:child_process';
import { cpSync, existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const HERE = dirname(fileURLToPath(import.meta.url));
export const { serve } = await import(join(HERE, '../../platform/web/serve.mjs'));

export const PAGE_FILES = ['index.html', 'offline.js', 'page.js', 'hexora.js', 'hexora.wasm',
  'manifest.webmanifest', 'icon.svg', 'icon-192.png', 'icon-512.png', 'apple-touch-icon.png'];
// The worker's own script, which emscripten wrote beside the module up to its 3.1.5x; a later
// one starts the worker from hexora.js itself.
export const WORKER_FILE = 'hexora.worker.js';
// The service worker, which outlives a page in its browser context: copied only for the cases
// that ask for it.
export const WORKER = 'sw.js';
export const PROMPT = 'Please press for six times any key...';
export const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// The engine the run drives: 'chromium' (through the DevTools protocol) or 'firefox' (through
// WebDriver BiDi).
export const ENGINE = process.env.HEXORA_ENGINE === 'firefox' ? 'firefox' : 'chromium';
const BROWSERS = { chromium: ['chromium-headless-shell', 'chromium'],
  firefox: ['firefox-esr', 'firefox'] };

export function findBrowser(names = [process.env.HEXORA_BROWSER, ...BROWSERS[ENGINE]]) {
  for (const name of names) {
    if (!name) continue;
    try {
      return execFileSync('sh', ['-c', 'command -v "$1"', 'sh', name]).toString().trim();
    } catch { /* not this one */ }
  }
  return null;
}

// Ends the process with 77 (skipped) when what the run needs is not installed: the browser,
// or emscripten for the browser build. A build that is missing where emscripten is installed
// is a failure.
export function needBrowserBuild(site) {
  let skip = null;
  if (!findBrowser()) {
    skip = `no ${ENGINE === 'firefox' ? 'Firefox' : 'headless Chromium'} is installed`;
  } else if (![...PAGE_FILES, WORKER].every((file) => existsSync(join(site, file)))) {
    if (!hasEmscripten()) {
      skip = 'emscripten is not installed';
    } else {
      console.log(`${site} holds no browser build: run make web`);
      process.exit(1);
    }
  }
  if (!skip) return;
  console.log(`${skip}: skipped`);
  process.exit(77);
}

function hasEmscripten() {
  try {
    execFileSync('sh', ['-c', 'command -v emcc']);
    return true;
  } catch {
    return false;
  }
}

// Firefox, where it is installed.
export const findFirefox = () => findBrowser(BROWSERS.firefox);

// The browser of the engine ('chromium' or 'chrome', 'firefox'), with more switches, and for
// Firefox more preferences.
export async function launch(engine = ENGINE, extraArgs = [], prefs = {}) {
  const firefox = engine === 'firefox';
  const require = createRequire(join(resolve(process.env.BROWSER_DRIVER || HERE), 'package.json'));
  const puppeteer = require('puppeteer-core');
  // Root has no sandbox to drop into.
  const args = !firefox && process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
  // More switches for the browser, as HEXORA_BROWSER_ARGS="--js-flags=...".
  if (process.env.HEXORA_BROWSER_ARGS) args.push(...process.env.HEXORA_BROWSER_ARGS.split(' '));
  args.push(...extraArgs);
  return puppeteer.launch({ browser: firefox ? 'firefox' : 'chrome',
    executablePath: engine === ENGINE ? findBrowser() : findBrowser(BROWSERS[firefox ? 'firefox' : 'chromium']),
    headless: true, args,
    ...(firefox ? { extraPrefsFirefox: { ...FIREFOX_PREFS, ...prefs } } : {}) });
}

// Sets the page's viewport. Firefox's driver sends a screen orientation with the size, a
// WebDriver BiDi command that Firefox ESR 140 does not know; the page reads its shape from the
// viewport alone (its CSS orientation is the viewport's), so where the engine answers that it
// knows no such command the size and the pixel ratio are set by themselves, and one line says so.
const orientationKnown = new WeakMap();
export async function setViewport(page, viewport) {
  // A WebDriver BiDi page's context, in Firefox: puppeteer's own, not its public interface, so
  // an upgrade of puppeteer (its lock file pins it) looks at this again.
  const context = page.mainFrame().browsingContext;
  if (!context) return page.setViewport(viewport);
  const browser = page.browser();
  if (!orientationKnown.has(browser)) {
    orientationKnown.set(browser, context.setScreenOrientationOverride(null).then(() => true,
      async (error) => {
        if (!/unknown command/.test(error.message)) throw error;
        console.log(`${await browser.version()} knows no emulation.setScreenOrientationOverride: ` +
          'the viewport is set without a screen orientation');
        return false;
      }));
  }
  if (await orientationKnown.get(browser)) return page.setViewport(viewport);
  await context.setViewport({ viewport: { width: viewport.width, height: viewport.height },
    devicePixelRatio: viewport.deviceScaleFactor ?? null });
}

// Firefox as a test needs it: no first-run pages, no updates or reports sent anywhere.
const FIREFOX_PREFS = {
  'app.update.disabledForTesting': true,
  'browser.shell.checkDefaultBrowser': false,
  'datareporting.policy.dataSubmissionEnabled': false,
  'toolkit.telemetry.reportingpolicy.firstRun': false,
};

// CP866 bytes of a text of ASCII, Russian letters and the figures' half blocks.
export function cp866(text) {
  return Buffer.from([...text].map((ch) => {
    const c = ch.codePointAt(0);
    if (c < 0x80) return c;
    if (ch === '\u2584') return 0xdc;  // the lower half block of the figures' bars
    if (c >= 0x410 && c <= 0x42f) return 0x80 + c - 0x410;
    if (c >= 0x430 && c <= 0x43f) return 0xa0 + c - 0x430;
    if (c >= 0x440 && c <= 0x44f) return 0xe0 + c - 0x440;
    throw new Error(`no CP866 byte for ${ch}`);
  }));
}

// A data file with all 64 records, each the lines that linesOf(n) gives.
export function book(linesOf) {
  const parts = [];
  for (let n = 1; n <= 64; n++) {
    const lines = linesOf(n);
    parts.push(Buffer.from([0x40 + n, 0x40 + lines.length, 0x0a]));
    for (const line of lines) parts.push(cp866(line + '\n'));
  }
  return Buffer.concat(parts);
}

// The page's files from the build (the service worker too with worker: true), with the given
// books ({ 'ru/hexora.dat': bytes, ... }), in a fresh folder; and a server for it, ours or the
// one that start(dir) resolves to. Resolves to { url, dir, server, stop, close }: stop ends the
// server and its connections, close the folder as well.
export async function site(build, books, { isolated = true, worker = false,
  start = (dir) => serve(dir, { port: 0, isolated }) } = {}) {
  const dir = mkdtempSync(join(tmpdir(), 'hexora-web-'));
  for (const file of [...PAGE_FILES, ...(worker ? [WORKER] : [])])
    cpSync(join(build, file), join(dir, file));
  if (existsSync(join(build, WORKER_FILE))) cpSync(join(build, WORKER_FILE), join(dir, WORKER_FILE));
  for (const [name, bytes] of Object.entries(books)) {
    mkdirSync(dirname(join(dir, name)), { recursive: true });
    writeFileSync(join(dir, name), bytes);
  }
  const server = await start(dir);
  const stop = () => {
    server.close();
    server.closeAllConnections();
  };
  return {
    url: `http://127.0.0.1:${server.address().port}/`, dir, server, stop,
    close: () => {
      stop();
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

// The screen on the canvas, read back: each of its 640x200 pixels taken at the middle of its
// block in the enlargement, the cells matched against the font's glyphs (canvas_cells).
// 25 rows, trailing blanks left off; a cell that is no glyph shows as U+FFFD.
export async function canvasRows(page) {
  const bits = await page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    const kx = canvas.width / 640, ky = canvas.height / 200;
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const out = new Array(200 * 80).fill(0);
    for (let y = 0; y < 200; y++)
      for (let x = 0; x < 640; x++) {
        const at = ((y * ky + (ky >> 1)) * canvas.width + x * kx + (kx >> 1)) * 4;
        if (data[at + 1] > 127) out[y * 80 + (x >> 3)] |= 0x80 >> (x & 7);
      }
    return out;
  });
  // A cross-build's canvas_cells starts through its emulator (words apart by spaces).
  const [command, ...words] = [...(process.env.HEXORA_TEST_EMULATOR ?? '').split(' ').filter(Boolean),
    process.env.HEXORA_CANVAS_CELLS];
  const run = spawnSync(command, words, { input: Buffer.from(bits) });
  if (run.status !== 0) throw new Error(`canvas_cells: ${run.stderr}`);
  return run.stdout.toString().split('\n').slice(0, 25).map((line) => line.replace(/ +$/, ''));
}

// The page's reading of the screen (its live region): each element as its tag, class, words
// and language.
export function reading(page) {
  return page.$$eval('#reading > *', (parts) => parts.map((part) => ({ tag: part.localName,
    className: part.className, text: part.textContent, lang: part.lang,
    spans: [...part.querySelectorAll('[lang]')].map((span) => span.lang) })));
}

// Waits until the canvas shows the text on row n (from 1); the screen on failure.
export async function waitRow(page, n, text, what = '') {
  let rows = [];
  for (let i = 0; i < 300; i++) {
    rows = await canvasRows(page);
    if (rows[n - 1] === text) return rows;
    await sleep(100);
  }
  throw new Error(`${what}: row ${n} never showed '${text}'; the screen:\n${rows.join('\n')}`);
}

// Waits until the reading's first element has the words; the reading on failure.
export async function waitReading(page, first, what = '') {
  for (let i = 0; i < 300; i++) {
    const parts = await reading(page);
    if (parts[0]?.text === first) return parts;
    await sleep(100);
  }
  throw new Error(`${what}: the reading never began with '${first}': ` +
    JSON.stringify(await reading(page)));
}

// Waits until the screen is at rest: the reading holds the title.
export async function waitRest(page, what = '') {
  for (let i = 0; i < 300; i++) {
    if ((await reading(page)).some((part) => part.className === 'title')) return;
    await sleep(100);
  }
  throw new Error(`${what}: the screen never came to rest`);
}

export async function waitStatus(page, what = '') {
  for (let i = 0; i < 300; i++) {
    const status = await page.$eval('#status', (line) => line.dataset.status);
    if (status !== undefined) return Number(status);
    await sleep(100);
  }
  throw new Error(`${what}: the run did not end`);
}

// Presses each key in turn, gap milliseconds apart. A key that WebDriver has no code for
// (CapsLock) is sent to the page as the key events a press makes.
export async function press(page, keys, gap = 150) {
  for (const key of keys) {
    try {
      await page.keyboard.press(key);
    } catch (error) {
      if (!/^Unknown key/.test(error.message)) throw error;
      await page.evaluate((key) => {
        for (const type of ['keydown', 'keyup'])
          document.activeElement.dispatchEvent(new KeyboardEvent(type, { key, bubbles: true }));
      }, key);
    }
    await sleep(gap);
  }
}

// Counts the animation frames and timer callbacks that run on the page, from before its own
// scripts; workDone(page) reads the counts.
export function countWork(page) {
  return page.evaluateOnNewDocument(() => {
    window.ran = { frames: 0, timers: 0 };
    for (const [name, kind] of [['requestAnimationFrame', 'frames'], ['setTimeout', 'timers'],
      ['setInterval', 'timers']]) {
      const original = window[name];
      window[name] = (callback, ...rest) => original.call(window, (...args) => {
        window.ran[kind]++;
        return callback(...args);
      }, ...rest);
    }
  });
}

export function workDone(page) {
  return page.evaluate(() => ({ ...window.ran }));
}

// axe-core's violations on the page as it stands, as "rule: target" lines.
export async function axeViolations(page) {
  const require = createRequire(join(resolve(process.env.BROWSER_DRIVER || HERE), 'package.json'));
  await page.addScriptTag({ path: require.resolve('axe-core/axe.min.js') });
  return page.evaluate(async () => {
    const found = await window.axe.run(document);
    return found.violations.flatMap((rule) =>
      rule.nodes.map((node) => `${rule.id}: ${node.target.join(' ')}: ${node.failureSummary}`));
  });
}
