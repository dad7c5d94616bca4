// The browser build in headless Chromium: whole consultations by keys and by taps, the screen
// read back from the canvas and matched against the font, the page's text rows, the books,
// a missing book, a page that cannot run (not isolated, no WebAssembly threads), and which keys
// are keystrokes.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import * as h from './harness.mjs';

const BUILD = process.env.HEXORA_WEB_SITE;
h.needBrowserBuild(BUILD);

const TOP = '╔' + '═'.repeat(53) + '╤' + '═'.repeat(24) + '╗';
const BOTTOM = '╚' + '═'.repeat(53) + '╧' + '═'.repeat(24) + '╝';
const TITLE = ' '.repeat(32) + '■ КНИГА ПЕРЕМЕН ■';  // at rest on columns 33 to 49
const english = (n) => [`Hexagram ${n}`, `The second line of ${n}.`,
  `Третья строка ${n}.`];
const russian = (n) => [`Гексаграмма ${n}`, 'Вторая строка.'];
const BOOKS = { 'hexora.dat': h.book(english), 'ru/hexora.dat': h.book(russian) };

let browser;
before(async () => { browser = await h.launch(); });
after(async () => { await browser?.close(); });

// Runs body(page) on a page of its own: the page's files with the books, served (isolated
// unless said), in a fresh browser context that counts the frames and timers the page runs;
// setup(page) comes before the page loads.
async function onPage({ books = BOOKS, query = '', viewport = { width: 1024, height: 800 },
  isolated = true, setup = async () => {} }, body) {
  const served = await h.site(BUILD, books, { isolated });
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    await page.setViewport(viewport);
    await h.countWork(page);
    await setup(page);
    await page.goto(served.url + query);
    await body(page);
  } finally {
    await context.close();
    served.close();
  }
}

// The screen once the title has come to rest: rows 1 to 3 hold the record, the banner's rows
// their frame, and the canvas shows what the text rows say.
async function checkScreen(page, record, what) {
  await h.waitRow(page, 23, TOP, what);
  await h.waitRow(page, 21, TITLE, `${what}: the title at rest`);
  const rows = await h.textRows(page);
  const n = Number(/(\d+)/.exec(rows[0])?.[1]);
  assert.deepEqual(rows.slice(0, record(n).length), record(n), `${what}: the record's rows`);
  const canvas = await h.canvasRows(page);
  assert.deepEqual(canvas, rows, `${what}: the canvas against the text rows`);
  assert.equal(canvas[20], TITLE);
  assert.equal(canvas[22], TOP);
  assert.equal(canvas[24], BOTTOM);
  assert.equal(canvas[23][0] + canvas[23][54] + canvas[23][79], '║│║', `${what}: row 24`);
  return canvas;
}

test('a whole consultation: modifiers are no keystrokes, the screen at any size', () =>
  onPage({}, async (page) => {
    await h.waitRow(page, 1, h.PROMPT, 'start');
    assert.equal((await h.canvasRows(page))[0], h.PROMPT, 'the prompt in the font');
    await h.press(page, ['Shift', 'Control', 'Alt', 'Meta', 'CapsLock', 'CapsLock']);
    await h.sleep(800);
    assert.equal((await h.textRows(page))[22], '', 'six modifiers opened the screen');
    await h.press(page, ['a', 'b', 'c', 'd', 'e']);
    await h.sleep(800);
    assert.equal((await h.textRows(page))[22], '', 'five keys opened the screen');
    await h.press(page, ['f']);
    const screen = await checkScreen(page, english, 'consultation');

    // At rest nothing runs on the page.
    const before = await h.workDone(page);
    await h.sleep(1500);
    assert.deepEqual(await h.workDone(page), before, 'work at rest');

    for (const [width, height] of [[1200, 700], [700, 900], [960, 720], [333, 555]]) {
      await page.setViewport({ width, height });
      await h.sleep(300);
      const shape = await page.evaluate(() => {
        const canvas = document.getElementById('canvas');
        const box = canvas.getBoundingClientRect();
        return { w: box.width, h: box.height, kx: canvas.width / 640, ky: canvas.height / 200,
          ratio: devicePixelRatio };
      });
      const at = `${width}x${height}`;
      assert.ok(Math.abs(shape.w * 3 - shape.h * 4) <= 4, `${at}: a frame of ${shape.w}x${shape.h}`);
      assert.equal(shape.kx, Math.max(1, Math.ceil(Math.round(shape.w * shape.ratio) / 640)), at);
      assert.equal(shape.ky, Math.max(1, Math.ceil(Math.round(shape.h * shape.ratio) / 200)), at);
      assert.deepEqual(await h.canvasRows(page), screen, `${at}: the screen`);
    }

    await h.press(page, ['Enter']);
    assert.equal(await h.waitStatus(page, 'closing key'), 0);
    assert.equal(await page.$eval('#status', (line) => line.textContent),
      'The consultation has ended.');
    // The text mode back, with the cursor (no glyph: a line under a blank) on row 2.
    const blank = new Array(23).fill('');
    assert.deepEqual(await h.canvasRows(page), [h.PROMPT, '\uFFFD', ...blank], 'the text mode');
    assert.deepEqual(await h.textRows(page), [h.PROMPT, '', ...blank]);

    // One more key: a fresh run, which holds one more consultation.
    await h.press(page, ['x']);
    await h.sleep(500);
    assert.equal(await page.$eval('#status', (line) => line.dataset.status), undefined);
    await h.press(page, ['1', '2', '3', '4', '5', '6']);
    await checkScreen(page, english, 'the second run');
    await h.press(page, ['Escape']);
    assert.equal(await h.waitStatus(page, 'the second run'), 0);
  }));

const PHONE = { width: 400, height: 800, hasTouch: true, isMobile: true };

test('taps are keystrokes; the button starts a new consultation', () =>
  onPage({ viewport: PHONE }, async (page) => {
    await h.waitRow(page, 1, h.PROMPT, 'start');
    // Firefox's driver emulates no touch screen to the page's media queries.
    if (h.ENGINE === 'chromium')
      assert.equal(await page.$eval('#touch', (line) => line.hidden), false, 'no line about taps');
    const box = await (await page.$('#screen')).boundingBox();
    const tap = async () => {
      await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
      await h.sleep(150);
    };
    for (let i = 0; i < 6; i++) await tap();
    await checkScreen(page, english, 'taps');
    await tap();
    assert.equal(await h.waitStatus(page, 'closing tap'), 0);

    await page.click('#again');
    await h.sleep(500);
    assert.equal(await page.$eval('#again', (button) => button.hidden), true);
    for (let i = 0; i < 6; i++) await tap();
    await checkScreen(page, english, 'the new consultation');
  }));

test('?book=ru shows the Russian book', () =>
  onPage({ query: '?book=ru' }, async (page) => {
    await h.waitRow(page, 1, h.PROMPT, 'start');
    await h.press(page, ['q', 'w', 'e', 'r', 't', 'y']);
    await checkScreen(page, russian, 'the Russian book');
  }));

// Named keys and repeats are keystrokes; the browser's own shortcuts keep their default, and
// only the keys that would move the page lose theirs while the program reads the keys.
test('named keys and repeats are keystrokes; shortcuts keep working', () =>
  onPage({}, async (page) => {
    await h.waitRow(page, 1, h.PROMPT, 'start');
    for (let i = 0; i < 3; i++) {  // a press and two auto-repeats
      await page.keyboard.down('x');
      await h.sleep(150);
    }
    await page.keyboard.up('x');
    const send = (key, ctrlKey = false) => page.evaluate((key, ctrlKey) =>
      !window.dispatchEvent(new KeyboardEvent('keydown', { key, ctrlKey, cancelable: true })),
    key, ctrlKey);
    const prevented = {};
    for (const [key, ctrl] of [['F5'], ['Tab'], ['r', true]]) {
      prevented[(ctrl ? 'Ctrl-' : '') + key] = await send(key, ctrl);
      await h.sleep(150);
    }
    assert.deepEqual(prevented, { F5: false, Tab: false, 'Ctrl-r': false });
    await checkScreen(page, english, 'three repeats and three named keys');
    assert.equal(await send('ArrowDown'), true, 'an arrow would scroll the page');
    assert.equal(await h.waitStatus(page, 'the arrow as closing key'), 0);
  }));

// A failed fetch: the request for the book is aborted on its way.
const failFetch = async (page) => {
  await page.setRequestInterception(true);
  page.on('request', (request) =>
    request.url().endsWith('.dat') ? request.abort() : request.continue());
};

for (const [what, books, setup] of [['no data file', {}, undefined],
  ['a failed fetch', BOOKS, failFetch]]) {
  test(`${what}: the program's own message on row 1, then status 3`, () =>
    onPage({ books, setup }, async (page) => {
      await h.waitRow(page, 1, h.PROMPT, what);
      await h.press(page, ['a', 'b', 'c', 'd', 'e', 'f']);
      await h.waitRow(page, 1, 'Unable to open data file', what);
      const canvas = await h.canvasRows(page);
      assert.equal(canvas[0], 'Unable to open data file');
      assert.equal(canvas[22], TOP, 'the banner stands under the message');
      await h.press(page, ['Enter']);
      assert.equal(await h.waitStatus(page, what), 3);
      assert.equal(await page.$eval('#status', (line) => line.textContent),
        'The data file cannot be opened (status 3).');
      assert.match(await page.$eval('#notes', (line) => line.textContent),
        /^hexora: cannot open hexora\.dat; looked in \//);
    }));
}

// A browser whose WebAssembly memory cannot be shared, as one without WebAssembly threads.
const noThreads = (page) => page.evaluateOnNewDocument(() => {
  const Memory = WebAssembly.Memory;
  WebAssembly.Memory = function (descriptor) {
    if (descriptor && descriptor.shared) throw new TypeError('no shared memory');
    return new Memory(descriptor);
  };
});

for (const [what, options, words] of [
  ['a page that is not isolated', { isolated: false }, [/not cross-origin isolated/,
    /Cross-Origin-Opener-Policy: same-origin/, /Cross-Origin-Embedder-Policy: require-corp/]],
  ['a browser without WebAssembly threads', { setup: noThreads }, [/no WebAssembly threads/]],
]) {
  test(`${what}: the page says why it cannot run`, () => onPage(options, async (page) => {
    await h.sleep(1000);
    const explain = await page.$eval('#explain', (line) => ({ hidden: line.hidden,
      text: line.textContent }));
    assert.equal(explain.hidden, false);
    for (const word of words) assert.match(explain.text, word);
    assert.deepEqual(await h.textRows(page), new Array(25).fill(''), 'a run started');
  }));
}
