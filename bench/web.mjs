// SPDX-License-Identifier: MIT
// The browser build's figures, in the system's headless Chromium or Firefox (HEXORA_ENGINE):
// the poll in the worker (ROLL against the bare loop, and the yin share of casts entered by
// timed key events), the download compressed, the bytes the server sends for the first visit
// and for a new consultation, a cold first visit to the prompt and its requests against an
// empty page's load, and the page at rest on the closing screen (animation frames, timers and
// processor time).
// Usage: node bench/web.mjs BUILD_WEB   (the driver's folder in BROWSER_DRIVER; PARTS, RUNS)
import { existsSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

import * as h from '../tests/browser/harness.mjs';

const BUILD = process.argv[2];
h.needBrowserBuild(BUILD);
const CASTS = Number(process.env.CASTS || 400);
const RUNS = Number(process.env.RUNS || 10);
// PARTS=load (or polls, download, bytes, load, rest, comma-separated) runs those parts alone.
const PARTS = new Set((process.env.PARTS || 'polls,download,bytes,load,rest').split(','));
const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];

const browser = await h.launch();
console.log(`== ${await browser.version()}`);
const books = { 'hexora.dat': readFileSync(join(BUILD, 'hexora.dat')),
  'ru/hexora.dat': readFileSync(join(BUILD, 'ru/hexora.dat')) };
const served = await h.site(BUILD, books);
try {
  if (PARTS.has('polls')) await polls();
  if (PARTS.has('download')) download();
  if (PARTS.has('bytes')) for (const worker of [false, true]) await bytesSent(worker);
  if (PARTS.has('load')) await loadToPrompt();
  if (PARTS.has('rest')) await atRest();
} finally {
  await browser.close();
  served.close();
}

// The module's lines once one begins with until; a page error or a minute without it fails.
async function linesOf(page, until) {
  for (let i = 0; i < 600; i++) {
    const lines = await page.evaluate(() => window.lines);
    if (lines.some((line) => line.startsWith(until))) return lines;
    if (page.failed) throw new Error(`the poll page: ${page.failed}`);
    await h.sleep(100);
  }
  throw new Error(`the poll page never wrote '${until}'`);
}

// The poll page in a browser, up to its casts: { roll, bare, odd: [ROLL's, bare's], waits,
// page, close }.
async function pollPage(onBrowser, casts) {
  const dir = join(BUILD, 'cmake', 'bench');
  const files = Object.fromEntries(readdirSync(dir).map((f) => [f, readFileSync(join(dir, f))]));
  const bench = await h.site(BUILD, files);
  const page = await onBrowser.newPage();
  page.on('pageerror', (error) => { page.failed = error.message; });
  const close = async () => {
    await page.close();
    bench.close();
  };
  try {
    await page.goto(`${bench.url}polls.html?casts=${casts}`);
    const lines = await linesOf(page, 'ready');
    const numbers = (name) => lines.find((l) => l.startsWith(name)).split(' ').slice(1).map(Number);
    const [roll, bare] = numbers('polls ');
    const [rollOdd, bareOdd, waits] = numbers('odd ');
    return { roll, bare, odd: [rollOdd, bareOdd], waits, page, close };
  } catch (error) {
    await close();
    throw error;
  }
}

function M(rate) {
  return `${(rate / 1e6).toFixed(0)} M`;
}

async function polls() {
  const run = await pollPage(browser, CASTS);
  const { page } = run;
  try {
    // The fair loop to measure against keeps one poll per pass: V8 unrolls the bare loop, so
    // in Chromium it is the bare loop with the unrolling switched off.
    let fair = run.bare, which = 'the bare loop';
    if (h.ENGINE === 'chromium') {
      const plain = await h.launch('chromium', ['--js-flags=--no-wasm-loop-unrolling']);
      try {
        const baseline = await pollPage(plain, 0);
        await baseline.close();
        fair = baseline.bare;
        which = 'the bare loop with the engine\'s unrolling off';
      } finally {
        await plain.close();
      }
    }
    console.log(`ROLL in the worker: ${M(run.roll)} polls/s; the bare loop ${M(run.bare)} polls/s ` +
      `(ratio ${(run.roll / run.bare).toFixed(3)}); against ${which}, ${M(fair)} polls/s: ratio ` +
      `${(run.roll / fair).toFixed(3)} (target 0.95 or better)`);
    const band = 2.576 * Math.sqrt(0.25 / run.waits);
    console.log(`odd counts over ${run.waits} waits for keys 1-3 ms away at random: ROLL ` +
      `${run.odd[0].toFixed(3)}, the bare loop ${run.odd[1].toFixed(3)} (99% interval ` +
      `±${band.toFixed(3)} about 0.5)`);
    // Key events 2 to 20 ms apart, at random, through the browser's input, until the casts are
    // done: two events that reach the page together end one wait.
    let keys = 0;
    const done = () => page.evaluate(() => window.lines.some((l) => l.startsWith('yin')));
    while (keys < 12 * CASTS && (keys < 6 * CASTS || !(await done()))) {
      await page.keyboard.press('Enter');
      keys++;
      await h.sleep(2 + Math.random() * 18);
    }
    const yin = (await linesOf(page, 'yin')).find((l) => l.startsWith('yin')).split(' ')
      .slice(1).map(Number);
    console.log(`${6 * CASTS} waits took ${keys} key events`);
    const half = 2.576 * Math.sqrt(0.25 / CASTS);
    const shares = yin.map((n) => n / CASTS);
    const held = shares.every((p) => Math.abs(p - 0.5) <= half);
    console.log(`yin share of the six places over ${CASTS} casts by key events: ` +
      `${shares.map((p) => p.toFixed(3)).join(' ')}; every 99% interval (±${half.toFixed(3)}) ` +
      `holds 0.5: ${held ? 'yes' : 'no'}`);
  } finally {
    await run.close();
  }
}

function download() {
  const sizes = ['hexora.wasm', 'hexora.js', h.WORKER_FILE, 'page.js', 'index.html']
    .filter((file) => existsSync(join(BUILD, file)))
    .map((file) => [file, gzipSync(readFileSync(join(BUILD, file)), { level: 9 }).length]);
  const total = sizes.reduce((sum, [, n]) => sum + n, 0);
  const each = sizes.map(([file, n]) => `${file} ${(n / 1024).toFixed(1)}`).join(', ');
  console.log(`download, gzip -9: ${each}; ` +
    `${(total / 1024).toFixed(1)} KB in all (aim: under 150 KB)`);
}

// What the server sends (headers and bodies, as the browser asks for them compressed) from a
// fresh context's first visit to the prompt (and the service worker's cache filled), then for
// a new consultation after a whole one.
async function bytesSent(worker) {
  const site = await h.site(BUILD, books, { worker });
  const sockets = [];
  const requests = [];
  site.server.on('connection', (socket) => sockets.push(socket));
  site.server.on('request', (request, response) =>
    response.on('finish', () => requests.push(response.statusCode)));
  const sent = () => sockets.reduce((sum, socket) => sum + socket.bytesWritten, 0);
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    await page.goto(site.url);
    await h.waitReading(page, h.PROMPT, 'bytes');
    if (worker) {
      while (!(await page.evaluate(() => navigator.serviceWorker.controller !== null))) await h.sleep(50);
    }
    await h.sleep(500);
    const first = sent(), firstRequests = requests.length;
    await h.press(page, ['a', 'b', 'c', 'd', 'e', 'f']);
    await h.waitRest(page, 'bytes');
    await h.press(page, ['Enter']);
    await h.waitStatus(page, 'bytes');
    const before = sent(), beforeRequests = requests.length;
    // The ended page readies the next consultation by itself: its prompt, and the casting.
    await page.waitForSelector('#screen[data-phase=casting]');
    await h.sleep(500);
    const again = requests.slice(beforeRequests);
    console.log(`bytes sent${worker ? ' with the service worker (both books kept)' : ''}: ` +
      `first visit ${first.toLocaleString('en')} in ${firstRequests} responses; ` +
      `a new consultation ${(sent() - before).toLocaleString('en')} in ${again.length} ` +
      `(${again.filter((status) => status === 304).length} of them 304)`);
  } finally {
    await context.close();
    site.close();
  }
}

// A first visit, cold (a fresh context: no cache, no connection, no service worker), from
// navigation start to the prompt in the page's reading, to the build's folder served as
// `make serve` serves it; against the load event of an empty page in the same context, from a
// server of its own; ten times in turn. Each with the requests its server answered by then,
// and once the service worker is installed.
async function loadToPrompt() {
  const site = await h.serve(BUILD, { port: 0 });
  const empty = await h.site(BUILD, { 'empty.html': '<!doctype html><title>empty</title>' });
  // Each server's requests, and when each came (the wall clock's milliseconds, as the page's
  // time origin counts them).
  const counted = (server) => {
    const count = { n: 0, at: [] };
    server.on('request', () => {
      count.n++;
      count.at.push(performance.timeOrigin + performance.now());
    });
    return count;
  };
  const siteRequests = counted(site), emptyRequests = counted(empty.server);
  const prompt = [], blank = [], requests = [], allRequests = [], blankRequests = [];
  const answered = [], scripts = [], blankAnswered = [];
  try {
    for (let i = 0; i < RUNS; i++) {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.evaluateOnNewDocument((text) => {
        new MutationObserver((_, observer) => {
          const row = document.querySelector('#reading p');
          if (row && row.textContent === text) {
            window.promptAt = performance.now();
            observer.disconnect();
          }
        }).observe(document, { subtree: true, childList: true, characterData: true });
      }, h.PROMPT);
      siteRequests.n = 0;
      siteRequests.at = [];
      await page.goto(`http://127.0.0.1:${site.address().port}/`);
      while (!(await page.evaluate(() => window.promptAt))) await h.sleep(20);
      // The requests that came before the prompt stood, not those since (the service worker's,
      // registered at the prompt, may come before this is read).
      const promptClock = await page.evaluate(() => performance.timeOrigin + window.promptAt);
      requests.push(siteRequests.at.filter((at) => at <= promptClock).length);
      prompt.push(await page.evaluate(() => window.promptAt));
      // Where the time went: the document's response in, and its scripts run (its
      // DOMContentLoaded).
      const steps = await page.evaluate(() => {
        const entry = performance.getEntriesByType('navigation')[0];
        return [entry.responseEnd, entry.domContentLoadedEventEnd];
      });
      answered.push(steps[0]);
      scripts.push(steps[1]);
      // The service worker's copies of the files are fetched once it is installed (a page that
      // registers none within 30 s: what it asked for by then).
      await page.evaluate(() => Promise.race([navigator.serviceWorker.ready,
        new Promise((done) => setTimeout(done, 30000))]));
      allRequests.push(siteRequests.n);
      emptyRequests.n = 0;
      await page.goto(`${empty.url}empty.html`, { waitUntil: 'load' });
      const [load, response] = await page.evaluate(() => {
        const entry = performance.getEntriesByType('navigation')[0];
        return [entry.loadEventEnd, entry.responseEnd];
      });
      blank.push(load);
      blankAnswered.push(response);
      blankRequests.push(emptyRequests.n);
      await context.close();
    }
  } finally {
    site.close();
    site.closeAllConnections();
    empty.close();
  }
  const range = (xs) => `${Math.min(...xs)}${Math.max(...xs) > Math.min(...xs) ? `–${Math.max(...xs)}` : ''}`;
  console.log(`first visit to the prompt, cold, median of ${RUNS}: ${median(prompt).toFixed(0)} ms ` +
    `(${range(prompt.map(Math.round))}) in ${range(requests)} requests (${range(allRequests)} with ` +
    `the service worker's copies of the files); an empty page's load ` +
    `${median(blank).toFixed(0)} ms (${range(blank.map(Math.round))}) in ${range(blankRequests)}: ` +
    `ratio ${(median(prompt) / median(blank)).toFixed(1)} (aim: 2.5 or less)`);
  const ms = (xs) => `${median(xs).toFixed(0)} ms`;
  console.log(`  the page's steps, medians: its document in at ${ms(answered)}, its scripts run ` +
    `(DOMContentLoaded) at ${ms(scripts)}, the prompt at ${ms(prompt)}; the empty page's document ` +
    `in at ${ms(blankAnswered)}`);
}

// Processor time of the browser and all its processes, in clock ticks.
function browserTicks(pid) {
  const parent = new Map();
  const ticks = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const fields = readFileSync(`/proc/${entry}/stat`, 'utf8').split(') ')[1].split(' ');
      parent.set(Number(entry), Number(fields[1]));
      ticks.set(Number(entry), Number(fields[11]) + Number(fields[12]));
    } catch { /* gone */ }
  }
  let sum = 0;
  for (const [p, t] of ticks) {
    for (let q = p; q; q = parent.get(q)) if (q === pid) { sum += t; break; }
  }
  return sum;
}

async function atRest() {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await h.countWork(page);
  await page.goto(served.url);
  await h.waitReading(page, h.PROMPT, 'at rest');
  await h.press(page, ['a', 'b', 'c', 'd', 'e', 'f']);
  await h.waitRest(page, 'at rest');
  await h.sleep(500);
  const before = await h.workDone(page);
  const pid = browser.process().pid;
  const t0 = browserTicks(pid);
  const seconds = 5;
  await h.sleep(seconds * 1000);
  const ms = (browserTicks(pid) - t0) * 10 / seconds;
  const after = await h.workDone(page);
  console.log(`at rest on the closing screen, ${seconds} s: ${after.frames - before.frames} ` +
    `animation frames, ${after.timers - before.timers} timer callbacks; the browser's processor ` +
    `time ${ms.toFixed(1)} ms a second (all its processes, the test's own calls included)`);
  if (process.env.HEXORA_SCREENSHOT) {
    await page.setViewport({ width: 960, height: 860 });
    await h.sleep(300);
    writeFileSync(process.env.HEXORA_SCREENSHOT, await page.screenshot());
  }
  await context.close();
}
