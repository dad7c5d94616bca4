// SPDX-License-Identifier: MIT
// The page from a visitor's first second to the last, in the engine's browser: every way it
// cannot run and what it says then, the loading of a slow module, the ending and the next six
// keys, the count of the keys under the screen, shortcuts that are no keys, each reading kept
// in the address, the copy and the list, print, reduced motion, the schemes and the page's
// head. No case leaves an uncaught error.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import * as h from './harness.mjs';
import { english, ENDED, browser, onPage, checkScreen, waitPhase, castKeys, hints, focused } from
  './page_cases.mjs';

// A browser whose WebAssembly memory cannot be shared, as one without WebAssembly threads.
const noThreads = (page) => page.evaluateOnNewDocument(() => {
  const Memory = WebAssembly.Memory;
  WebAssembly.Memory = function (descriptor) {
    if (descriptor && descriptor.shared) throw new TypeError('no shared memory');
    return new Memory(descriptor);
  };
});

// A browser that runs no service worker for the page (plain http to another machine, some
// private windows), so that the worker cannot give it the isolation its server does not.
const noWorker = (page) => page.evaluateOnNewDocument(() => {
  delete Navigator.prototype.serviceWorker;
});

// Plain http to another machine: no secure context, so neither isolation nor a service worker.
const insecure = async (page) => {
  await noWorker(page);
  await page.evaluateOnNewDocument(() => {
    Object.defineProperty(window, 'isSecureContext', { get: () => false });
  });
};

// The module's request fails on its way.
const noModule = async (page) => {
  await page.setRequestInterception(true);
  page.on('request', (request) =>
    request.url().endsWith('/hexora.wasm') ? request.abort() : request.continue());
};

// Each way the page cannot run: its message says what to do, and stands first, with no empty
// screen before it to take the focus.
for (const [what, options, words] of [
  ['plain http from another machine', { isolated: false, setup: insecure }, [/plain http/,
    /https/, /localhost/]],
  ['a page that is not isolated', { isolated: false, setup: noWorker }, [/not cross-origin isolated/,
    /Cross-Origin-Opener-Policy: same-origin/, /Cross-Origin-Embedder-Policy: require-corp/,
    /https/, /localhost/]],
  ['a browser without WebAssembly threads', { setup: noThreads }, [/no WebAssembly threads/,
    /Firefox, Chromium or Safari/]],
  ['a module that does not arrive', { setup: noModule }, [/did not arrive/, /Reload the page/]],
]) {
  test(`${what}: the page says why it cannot run and what to do`, () => onPage(options, async (page) => {
    await page.waitForFunction(() => !document.getElementById('explain').hidden,
      { polling: 50, timeout: 30000 });
    const seen = await page.evaluate(() => {
      const explain = document.getElementById('explain');
      const screen = document.getElementById('screen');
      return { text: explain.textContent, monitor: document.getElementById('monitor').getClientRects().length,
        focusable: screen.tabIndex >= 0 || screen.hasAttribute('tabindex'),
        above: explain.getBoundingClientRect().top < innerHeight / 2,
        reading: document.getElementById('reading').childElementCount };
    });
    for (const word of words) assert.match(seen.text, word);
    assert.deepEqual([seen.monitor, seen.focusable, seen.above, seen.reading], [0, false, true, 0],
      'no screen before the message, nothing that takes the focus, the message at the top, no run');
    await h.press(page, ['Tab']);
    assert.notEqual(await focused(page), 'screen', 'Tab to the screen');
    assert.deepEqual(await h.axeViolations(page), [], 'axe on the message');
  }));
}

// A browser context of the engine with its media features as given: Chromium emulates them,
// Firefox is launched with the preferences that set them.
async function withMedia(features, body) {
  if (h.ENGINE === 'chromium') {
    return body(browser, (page) => page.emulateMediaFeatures(features));
  }
  const prefs = {};
  for (const { name, value } of features) {
    if (name === 'prefers-reduced-motion') prefs['ui.prefersReducedMotion'] = value === 'reduce' ? 1 : 0;
    if (name === 'prefers-color-scheme')
      prefs['layout.css.prefers-color-scheme.content-override'] = value === 'dark' ? 0 : 1;
  }
  const engine = await h.launch('firefox', [], prefs);
  try {
    return await body(engine, async () => {});
  } finally {
    await engine.close();
  }
}

// The ending says that the consultation has ended and what the screen offers now; the next
// six keys cast the next one, each counted under the screen (never on it) and announced once.
// Shortcuts, and keys the browser uses, neither cast nor wipe the result.
const SHORTCUTS = [['Control', 'f'], ['Control', 'c'], ['Control', '='], ['Control', '-'],
  ['Alt', 'x'], ['Meta', 'k'], ['Control', 'Shift', 'i']];
const BROWSER_KEYS = [['p', { ctrlKey: true }], ['F5', {}], ['F11', {}], ['F12', {}], ['ContextMenu', {}],
  ['l', { altKey: true }], ['r', { metaKey: true }]];
async function shortcuts(page) {
  for (const keys of SHORTCUTS) {
    for (const key of keys) await page.keyboard.down(key);
    for (const key of [...keys].reverse()) await page.keyboard.up(key);
  }
  await page.$eval('#screen', (screen, keys) => {
    for (const [key, modifiers] of keys)
      screen.dispatchEvent(new KeyboardEvent('keydown', { key, ...modifiers, bubbles: true, cancelable: true }));
  }, BROWSER_KEYS);
}

// Keeps the words of the count under the screen at each change: window.counted.
const recordCount = (page) => page.evaluate(() => {
  const observed = window.counted !== undefined;
  window.counted = [];
  if (observed) return;
  const count = document.getElementById('count');
  new MutationObserver(() => window.counted.push(count.textContent))
    .observe(count, { subtree: true, childList: true, characterData: true });
});

test('the ending tells the truth: the next six keys cast; shortcuts neither cast nor wipe; the count', () =>
  onPage({}, async (page) => {
    await waitPhase(page, 'casting', 'start');
    const prompt = await h.waitRow(page, 1, h.PROMPT, 'start');
    assert.equal(await page.$eval('#count', (count) => count.getAttribute('aria-live')), 'polite');
    await recordCount(page);
    await shortcuts(page);
    await castKeys(page, ['a', 'b', 'c']);
    assert.deepEqual(await h.canvasRows(page), prompt, 'the screen while casting');
    assert.deepEqual(await h.axeViolations(page), [], 'axe while casting');
    await castKeys(page, ['d', 'e', 'f'], 4);
    const { n } = await checkScreen(page, english, 'the first consultation');
    assert.deepEqual(await page.evaluate(() => window.counted),
      [1, 2, 3, 4, 5, 6].map((k) => `${k} of 6 keys`), 'the count, once a key');
    await h.press(page, ['g']);
    assert.equal(await h.waitStatus(page, 'the closing key'), 0);
    const said = `${n}. Name ${n} - Its meaning. ${ENDED.en}`;
    assert.equal(await page.$eval('#status', (line) => line.textContent), said);
    assert.equal(await page.$eval('#count', (count) => count.textContent), '', 'the count after the end');

    // On the ended screen, once the next consultation is ready: shortcuts leave the result.
    await waitPhase(page, 'casting', 'the next consultation');
    const result = () => page.evaluate(() => ({ status: document.getElementById('status').textContent,
      reading: document.getElementById('reading').textContent,
      kept: document.getElementById('kept').hidden, count: document.getElementById('count').textContent }));
    const before = await result();
    assert.deepEqual(before.kept, false, 'the reading kept');
    await recordCount(page);
    await shortcuts(page);
    await castKeys(page, ['1']);
    assert.deepEqual(await page.evaluate(() => window.counted), ['1 of 6 keys'],
      'shortcuts on the ended screen');
    assert.notEqual((await result()).status, said, 'the first key of the next consultation');

    // The five keys after it cast the next consultation: no seventh key.
    await castKeys(page, ['2', '3', '4', '5', '6'], 2);
    await checkScreen(page, english, 'the next consultation');
  }));

// A shortcut on the ended screen, before the next key: the status and the reading stay.
test('shortcuts on the ended screen keep the result', () => onPage({}, async (page) => {
  await waitPhase(page, 'casting', 'start');
  await castKeys(page, ['a', 'b', 'c', 'd', 'e', 'f']);
  await checkScreen(page, english, 'the consultation');
  await h.press(page, ['g']);
  assert.equal(await h.waitStatus(page, 'the closing key'), 0);
  await waitPhase(page, 'casting', 'the next consultation');
  const result = () => page.evaluate(() => ({ status: document.getElementById('status').textContent,
    reading: document.getElementById('reading').textContent, address: location.href }));
  const before = await result();
  await shortcuts(page);
  // A tab away and back, and a click on the text: no key either.
  await h.press(page, ['Tab']);
  await page.keyboard.down('Shift');
  await h.press(page, ['Tab']);
  await page.keyboard.up('Shift');
  assert.equal(await focused(page), 'screen');
  assert.deepEqual(await result(), before, 'the result after the shortcuts');
  assert.equal(await page.$eval('#count', (count) => count.textContent), '');
}));

// While the module is on its way the monitor says so, with its progress, and a key is refused
// in words; once it is in, the prompt stands and the keys cast.
test('a slow module: a word and progress while it loads, keys refused, then the prompt', () => {
  let release;
  const held = new Promise((done) => { release = done; });
  const hold = async (page) => {
    await page.setRequestInterception(true);
    page.on('request', async (request) => {
      if (request.url().endsWith('/hexora.wasm')) await held;
      await request.continue();
    });
    await page.evaluateOnNewDocument(() => {
      window.loadingWords = [];
      document.addEventListener('DOMContentLoaded', () => {
        const word = document.getElementById('loading-word');
        new MutationObserver(() => window.loadingWords.push(word.textContent))
          .observe(word, { subtree: true, childList: true, characterData: true });
      });
    });
  };
  return onPage({ setup: hold, waitUntil: 'domcontentloaded' }, async (page) => {
    const loading = await page.evaluate(() => ({
      word: document.getElementById('loading-word').textContent,
      shown: document.getElementById('loading').getClientRects().length > 0,
      bar: document.getElementById('progress').localName,
      phase: document.getElementById('screen').dataset.phase }));
    assert.deepEqual(loading, { word: 'Loading the program…', shown: true, bar: 'progress',
      phase: 'loading' });
    assert.deepEqual(await h.axeViolations(page), [], 'axe while loading');
    await page.focus('#screen');
    await page.keyboard.press('a');
    assert.match(await page.$eval('#count', (count) => count.textContent), /^Still loading: that key was not taken/);
    release();
    await waitPhase(page, 'casting', 'the module in');
    assert.equal(await page.$eval('#count', (count) => count.textContent), '', 'the refusal after the prompt');
    assert.equal(await page.$eval('#loading', (box) => box.getClientRects().length), 0, 'the loading word');
    assert.ok((await page.evaluate(() => window.loadingWords)).some((word) => /\d+ (%|KB)$/.test(word)),
      'the progress in words');
    await castKeys(page, ['a', 'b', 'c', 'd', 'e', 'f']);
    await checkScreen(page, english, 'after a slow module');
  });
});

// Each reading is kept: in the address (a new entry for each, so Back returns to it, and a
// reload shows it from the book), to copy with its link, and in the list of this browser's
// readings, which can be cleared. No request carries it.
test('each reading kept: the address through a reload and Back, the copy, the list', () => {
  const requests = [];
  const setup = async (page) => {
    page.on('request', (request) => requests.push(request.url()));
    await page.evaluateOnNewDocument(() => {
      Object.defineProperty(Navigator.prototype, 'clipboard', { configurable: true,
        get: () => ({ writeText: async (text) => { window.copiedText = text; } }) });
    });
  };
  return onPage({ setup }, async (page) => {
    const consult = async (what) => {
      await waitPhase(page, 'casting', what);
      await castKeys(page, ['a', 'b', 'c', 'd', 'e', 'f']);
      const { n } = await checkScreen(page, english, what);
      await h.press(page, ['Enter']);
      assert.equal(await h.waitStatus(page, what), 0);
      return n;
    };
    const kept = () => page.evaluate(() => ({ hash: location.hash,
      title: document.getElementById('kept-title')?.textContent,
      heading: document.querySelector('#kept-reading h3')?.textContent ?? null,
      link: document.getElementById('kept-link').href === location.href,
      list: [...document.querySelectorAll('#history a')].map((a) => [a.textContent, new URL(a.href).hash]),
      status: document.getElementById('status').textContent }));
    const name = (n) => `${n}. Name ${n} - Its meaning`;
    const KEPT_SAID = 'A reading kept in the page\'s address.';

    const n = await consult('the first reading');
    assert.deepEqual(await kept(), { hash: `#reading=${n}`, title: name(n), heading: null, link: true,
      list: [[name(n), `#reading=${n}`]], status: `${name(n)}. ${ENDED.en}` }, 'the reading kept');
    assert.equal(await page.title(), `${name(n)} · Hexora: the Book of Changes`);
    await page.click('#copy');
    await page.waitForFunction(() => window.copiedText !== undefined, { polling: 50, timeout: 30000 });
    const copied = await page.evaluate(() => window.copiedText);
    for (const part of [name(n), `Judgement: the first line of the judgement of ${n}.`, page.url()])
      assert.ok(copied.includes(part), `the copy holds '${part}': ${copied}`);
    assert.equal(await page.$eval('#copied', (line) => line.textContent), 'Copied.');

    // A reload: the same reading, from the book, and no second entry in the list.
    await page.reload();
    await page.waitForFunction(() => document.querySelector('#kept-reading h3'), { polling: 50, timeout: 30000 });
    assert.deepEqual(await kept(), { hash: `#reading=${n}`, title: name(n), heading: name(n), link: true,
      list: [[name(n), `#reading=${n}`]], status: `${name(n)}. ${KEPT_SAID}` }, 'after a reload');
    assert.ok((await page.$eval('#kept-reading', (part) => part.textContent))
      .includes(`Judgement: the first line of the judgement of ${n}.`), 'the record\'s text');
    assert.deepEqual(await h.axeViolations(page), [], 'axe on a kept reading');

    // Another reading, then Back to the first.
    const m = await consult('the second reading');
    assert.equal((await kept()).hash, `#reading=${m}`);
    assert.deepEqual((await kept()).list, [[name(m), `#reading=${m}`], [name(n), `#reading=${n}`]]);
    await page.goBack();
    await page.waitForFunction((want) => document.getElementById('kept-title')?.textContent === want &&
      document.getElementById('status').textContent.endsWith('address.'),
    { polling: 50, timeout: 30000 }, name(n));
    assert.equal((await kept()).hash, `#reading=${n}`, 'Back');
    await page.reload();
    await page.waitForFunction(() => document.querySelector('#kept-reading h3'), { polling: 50, timeout: 30000 });
    assert.equal((await kept()).heading, name(n), 'a reload after Back');

    await page.click('#clear-history');
    assert.deepEqual(await page.evaluate(() => [document.getElementById('history-part').hidden,
      localStorage.getItem('hexora-readings')]), [true, null], 'the list cleared');

    // What goes on the wire: an address without its fragment, which stays in the browser.
    const origin = new URL(page.url()).origin;
    assert.deepEqual(requests.map((url) => url.split('#')[0])
      .filter((url) => !url.startsWith(origin + '/') || /reading/.test(url)), [],
    'requests that carry the reading or leave the site');
  });
});

// An address that names a reading, sent by someone: the page shows it from its own book, with
// its moving lines and the hexagram they lead to; a number that is none is no reading.
test('a sent link to a reading with moving lines; an address that names none', () =>
  onPage({ query: '#reading=41&changing=3,4&to=44' }, async (page) => {
    await page.waitForFunction(() => document.querySelectorAll('#kept-reading h3').length === 2,
      { polling: 50, timeout: 30000 });
    const parts = await page.$$eval('#kept-reading > *', (all) => all.map((part) => [part.localName, part.textContent]));
    assert.deepEqual(parts.slice(0, 3), [['p', '41. Name 41 - Its meaning → 44. Name 44 - Its meaning'],
      ['p', 'Moving lines: 3, 4.'], ['h3', '41. Name 41 - Its meaning']]);
    assert.ok(parts.some(([tag, text]) => tag === 'h3' && text === '44. Name 44 - Its meaning'));
    assert.equal(await page.$$eval('#history li', (items) => items.length), 0, 'a reading not made here');
    for (const hash of ['#reading=65', '#reading=0', '#reading=x', '#reading=4e1']) {
      await page.evaluate((hash) => { location.hash = hash; }, hash);
      await page.waitForFunction(() => document.getElementById('kept').hidden, { polling: 50, timeout: 30000 });
    }
  }));

// On paper: the screen as its image and the reading as text; no control, no list. Firefox's
// driver has no print media to emulate.
test('print: the screen and the reading, none of the controls',
  { skip: h.ENGINE === 'firefox' && 'WebDriver BiDi emulates no print media' }, () =>
    onPage({}, async (page) => {
      await waitPhase(page, 'casting', 'start');
      await castKeys(page, ['a', 'b', 'c', 'd', 'e', 'f']);
      await checkScreen(page, english, 'the reading');
      await page.emulateMediaType('print');
      const seen = await page.evaluate(() => {
        const shown = (id) => document.getElementById(id).getClientRects().length > 0;
        const box = (id) => document.getElementById(id).getBoundingClientRect();
        return { canvas: box('canvas').width > 300, text: box('text').width > 300 && box('text').height > 100,
          controls: shown('controls'), count: shown('count'), hints: shown('how'),
          background: getComputedStyle(document.documentElement).backgroundColor };
      });
      assert.deepEqual(seen, { canvas: true, text: true, controls: false, count: false, hints: false,
        background: 'rgb(255, 255, 255)' });
    }));

// Reduced motion: the title stands at its place at once (no step of its scroll is drawn), on
// the same screen at rest; without it the title scrolls. Each drawing of the canvas is kept as
// its row 21 in the font's pixels.
const recordTitleRow = (page) => page.evaluateOnNewDocument(() => {
  window.titleRows = [];
  const draw = CanvasRenderingContext2D.prototype.drawImage;
  CanvasRenderingContext2D.prototype.drawImage = function (...args) {
    draw.apply(this, args);
    if (this.canvas.id !== 'canvas') return;
    const kx = this.canvas.width / 640, ky = this.canvas.height / 200;
    const data = this.getImageData(0, 160 * ky, this.canvas.width, 8 * ky).data;
    let bits = '';
    for (let y = 0; y < 8; y++)
      for (let x = 0; x < 640; x++) bits += data[((y * ky) * this.canvas.width + x * kx) * 4 + 1] > 127 ? '1' : '0';
    window.titleRows.push(bits);
  };
});
for (const motion of ['reduce', 'no-preference']) {
  test(`prefers-reduced-motion: ${motion}`, () => withMedia([{ name: 'prefers-reduced-motion', value: motion }],
    (engine, emulate) => onPage({ engine, setup: async (page) => { await emulate(page); await recordTitleRow(page); } },
      async (page) => {
        assert.equal(await page.evaluate(() => matchMedia('(prefers-reduced-motion: reduce)').matches),
          motion === 'reduce');
        await waitPhase(page, 'casting', 'start');
        await castKeys(page, ['a', 'b', 'c', 'd', 'e', 'f']);
        await checkScreen(page, english, motion);
        const rows = await page.evaluate(() => window.titleRows);
        const final = rows[rows.length - 1];
        const between = rows.filter((row) => row !== final && row.includes('1'));
        if (motion === 'reduce') assert.deepEqual(between.length, 0, 'steps of the title drawn');
        else assert.ok(between.length > 0, 'the title never scrolled');
      })));
}

// The page around the screen follows the visitor's scheme, light or dark, and axe finds
// enough contrast in both.
for (const scheme of ['light', 'dark']) {
  test(`prefers-color-scheme: ${scheme}`, () => withMedia([{ name: 'prefers-color-scheme', value: scheme }],
    (engine, emulate) => onPage({ engine, setup: emulate }, async (page) => {
      await waitPhase(page, 'casting', 'start');
      const [r, g, b] = (await page.evaluate(() => getComputedStyle(document.documentElement).backgroundColor))
        .match(/\d+/g).map(Number);
      assert.equal(r + g + b > 382, scheme === 'light', `the page's background rgb(${r}, ${g}, ${b})`);
      assert.deepEqual(await h.axeViolations(page), [], `axe in the ${scheme} scheme`);
    })));
}

// What the page says of itself and the device it is on: a description, icons in PNG for the
// home screens, no script that holds up the first paint, the module and the book asked for at
// once and fetched once; on a desktop the keyboard's hints.
test('the page\'s head: description, icons, nothing render-blocking, the module and book preloaded', () => {
  const requests = [];
  return onPage({ setup: (page) => { page.on('request', (request) => requests.push(new URL(request.url()).pathname)); } },
    async (page) => {
      await waitPhase(page, 'casting', 'start');
      const head = await page.evaluate(async () => {
        const size = async (href) => {
          const bytes = new DataView(await (await fetch(href)).arrayBuffer());
          return bytes.getUint32(0) === 0x89504e47 ? [bytes.getUint32(16), bytes.getUint32(20)] : null;
        };
        const link = (rel) => document.querySelector(`link[rel="${rel}"]`)?.getAttribute('href');
        return {
          description: document.querySelector('meta[name="description"]')?.content.length > 50,
          apple: await size(link('apple-touch-icon')),
          png: await size(document.querySelector('link[rel="icon"][type="image/png"]').getAttribute('href')),
          blocking: [...document.querySelectorAll('script[src]')].filter((s) => !s.defer && !s.async).map((s) => s.src),
          preloaded: [...document.querySelectorAll('link[rel="preload"]')].map((l) => l.getAttribute('href')).sort(),
        };
      });
      assert.deepEqual(head, { description: true, apple: [180, 180], png: [192, 192], blocking: [],
        preloaded: ['hexora.dat', 'hexora.js', 'hexora.wasm', 'page.js'] });
      for (const file of ['/hexora.wasm', '/hexora.dat'])
        assert.equal(requests.filter((path) => path === file).length, 1, `${file} fetched once`);
      assert.deepEqual(await hints(page), { keys: true, touch: false }, 'the hints of a keyboard');
    });
});

