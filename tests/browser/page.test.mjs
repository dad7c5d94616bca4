// SPDX-License-Identifier: MIT
// The browser build in headless Chromium: whole consultations by keys alone and by taps, the
// screen read back from the canvas and matched against the font, the page's reading of it
// (the live region), zoom and phones, axe-core's checks, the books, a missing book, a page that
// cannot run (not isolated, no WebAssembly threads), and which keys are keystrokes. No case
// leaves an uncaught error.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import * as h from './harness.mjs';

const BUILD = process.env.HEXORA_WEB_SITE;
h.needBrowserBuild(BUILD);

const TOP = '╔' + '═'.repeat(53) + '╤' + '═'.repeat(24) + '╗';
const BOTTOM = '╚' + '═'.repeat(53) + '╧' + '═'.repeat(24) + '╝';
const TITLE = ' '.repeat(32) + '■ КНИГА ПЕРЕМЕН ■';  // at rest on columns 33 to 49
const BANNER = 'HEXORA - the Book of Changes, cast by your own hand; Free software, 2026';

// Records as the books lay them out: the name, the trigrams, the figure drawn from the top
// line down with the judgement beside it, then paragraphs between blank lines. The lines of
// hexagram n, from the bottom up, follow the bits of n - 1.
const linesOf = (n) => [0, 1, 2, 3, 4, 5].map((i) => ((n - 1) >> i) & 1 ? 'broken' : 'whole');
const bar = (line) => line === 'whole' ? '▄'.repeat(8) : '▄▄▄  ▄▄▄';
const figure = (n, beside) => linesOf(n).reverse().map((line, i) =>
  `  ${bar(line)}${beside[i] ? '   ' + beside[i] : ''}`);
const english = (n) => [`${n}. Name ${n} - Its meaning`, 'Above: Fire (Li). Below: Water (Kan).',
  '', ...figure(n, ['Judgement: the first line', `of the judgement of ${n}.`]), '',
  'Image: one line.', '', 'Advice: two lines', 'of advice.'];
// How the page says a consultation ended, and what the screen offers now, in either language.
const ENDED = { en: 'The consultation has ended. A new consultation is ready on the screen: six keys cast it.',
  ru: 'Гадание окончено. На экране готово новое гадание: его бросают шесть клавиш.' };
const russian = (n) => [`${n}. Имя ${n} - Смысл`, 'Вверху: Огонь. Внизу: Вода.', '',
  ...figure(n, ['Суждение: первая строка', 'и вторая.']), '', 'Совет: одна строка.'];
const BOOKS = { 'hexora.dat': h.book(english), 'ru/hexora.dat': h.book(russian) };

// The reading of record n at rest, as h.reading gives it (tag, class, words).
const figureWords = (n, name) => `The figure of hexagram ${n}, ${name}, from the bottom line ` +
  `up: ${linesOf(n).join(', ')}.`;
const RU_LINES = { whole: 'сплошная', broken: 'прерванная' };
const figureRussian = (n, name) => `Фигура гексаграммы ${n}, ${name}, линии снизу вверх: ` +
  `${linesOf(n).map((line) => RU_LINES[line]).join(', ')}.`;
const TAIL = [['p', 'title', 'КНИГА ПЕРЕМЕН'], ['p', 'frame', BANNER]];
const READINGS = {
  english: (n) => [['h2', '', `${n}. Name ${n} - Its meaning`],
    ['p', '', 'Above: Fire (Li). Below: Water (Kan).'],
    ['p', 'figure', figureWords(n, `Name ${n} - Its meaning`)],
    ['p', '', `Judgement: the first line of the judgement of ${n}.`],
    ['p', '', 'Image: one line.'], ['p', '', 'Advice: two lines of advice.'], ...TAIL],
  russian: (n) => [['h2', '', `${n}. Имя ${n} - Смысл`], ['p', '', 'Вверху: Огонь. Внизу: Вода.'],
    ['p', 'figure', figureRussian(n, `Имя ${n} - Смысл`)],
    ['p', '', 'Суждение: первая строка и вторая.'], ['p', '', 'Совет: одна строка.'], ...TAIL],
};

let browser;
before(async () => { browser = await h.launch(); });
after(async () => { await browser?.close(); });

// Runs body(page) on a page of its own: the page's files with the books, served (isolated
// unless said), in a fresh browser context that counts the frames and timers the page runs;
// setup(page) comes before the page loads. Any uncaught error on the page fails the case.
async function onPage({ books = BOOKS, query = '', viewport = { width: 1280, height: 800 },
  isolated = true, setup = async () => {}, engine = browser, waitUntil = 'load' }, body) {
  const served = await h.site(BUILD, books, { isolated, worker: true });
  const context = await engine.createBrowserContext();
  const errors = [];
  try {
    const page = await context.newPage();
    page.on('pageerror', (error) => errors.push(`uncaught: ${error.message}`));
    page.on('console', (message) => {
      if (message.type() === 'error' && !/^Failed to load resource/.test(message.text()))
        errors.push(`console: ${message.text()}`);
    });
    await h.setViewport(page, viewport);
    await h.countWork(page);
    await setup(page);
    await page.goto(served.url + query, { waitUntil });
    await body(page);
    await h.sleep(300);
    assert.deepEqual(errors, [], 'errors on the page');
  } finally {
    await context.close();
    served.close();
  }
}

// The screen once the title has come to rest: rows 1 to 3 hold the record, the banner's rows
// their frame; the reading says it in words. Gives the canvas's rows and n.
async function checkScreen(page, record, what) {
  await h.waitRow(page, 23, TOP, what);
  const canvas = await h.waitRow(page, 21, TITLE, `${what}: the title at rest`);
  const n = Number(/(\d+)/.exec(canvas[0])?.[1]);
  assert.deepEqual(canvas.slice(0, record(n).length), record(n), `${what}: the record's rows`);
  assert.equal(canvas[22], TOP);
  assert.equal(canvas[24], BOTTOM);
  assert.equal(canvas[23][0] + canvas[23][54] + canvas[23][79], '║│║', `${what}: row 24`);
  const expected = READINGS[record.name](n);
  const parts = await h.waitReading(page, expected[0][2], what);
  assert.deepEqual(parts.map((part) => [part.tag, part.className, part.text]), expected,
    `${what}: the reading`);
  return { canvas, n, parts };
}

// Counts the changes of the live region from now on: window.changes.
const countChanges = (page) => page.evaluate(() => {
  window.changes = 0;
  new MutationObserver(() => { window.changes++; }).observe(document.getElementById('reading'),
    { subtree: true, childList: true, characterData: true, attributes: true });
});

// Waits until the page is at the stage: 'loading', 'casting' (the prompt stands), 'screen'.
async function waitPhase(page, want, what = '') {
  await page.waitForFunction((want) => document.getElementById('screen').dataset.phase === want,
    { polling: 50, timeout: 30000 }, want).catch(async (error) => {
    throw new Error(`${what}: the page never came to '${want}' (it is at ` +
      `'${await page.$eval('#screen', (s) => s.dataset.phase)}'): ${error.message}`);
  });
}

// Waits until the count under the screen says n keys of the six.
async function waitCount(page, n, what = '', words = (k) => `${k} of 6 keys`) {
  await page.waitForFunction((text) => document.getElementById('count').textContent === text,
    { polling: 50, timeout: 30000 }, words(n)).catch(async (error) => {
    throw new Error(`${what}: the count never said '${words(n)}' (it says ` +
      `'${await page.$eval('#count', (c) => c.textContent)}'): ${error.message}`);
  });
}

// Presses each key once the one before it has made its line, as the count says: the count
// of the first is from (1 unless said).
async function castKeys(page, keys, from = 1, words) {
  for (const [i, key] of keys.entries()) {
    await page.keyboard.press(key);
    await waitCount(page, from + i, `key ${key}`, words);
  }
}

// Which hints show: those of a keyboard, those of a touch screen.
const hints = (page) => page.evaluate(() => ({
  keys: document.getElementById('how-keys').getClientRects().length > 0,
  touch: document.getElementById('how-touch').getClientRects().length > 0 }));

const focused = (page) => page.evaluate(() => document.activeElement?.id || '');
const status = (page) => page.$eval('#status', (line) => line.dataset.status);

test('a whole consultation: modifiers are no keystrokes, the screen at any size, the reading kept',
  () => onPage({}, async (page) => {
    await h.waitRow(page, 1, h.PROMPT, 'start');
    assert.deepEqual(await h.reading(page), [{ tag: 'p', className: '', text: h.PROMPT, lang: '',
      spans: [] }], 'the prompt read');
    await h.press(page, ['Shift', 'Control', 'Alt', 'Meta', 'CapsLock', 'CapsLock']);
    await h.sleep(800);
    assert.equal((await h.canvasRows(page))[22], '', 'six modifiers opened the screen');
    await h.press(page, ['a', 'b', 'c', 'd', 'e']);
    await h.sleep(800);
    assert.equal((await h.canvasRows(page))[22], '', 'five keys opened the screen');

    // From the sixth key the live region changes once: when the title has come to rest.
    await countChanges(page);
    await h.press(page, ['f']);
    await h.sleep(2000);
    assert.equal(await page.evaluate(() => window.changes), 0, 'read during the scroll');
    const { canvas: screen, n } = await checkScreen(page, english, 'consultation');
    await h.sleep(1000);
    assert.equal(await page.evaluate(() => window.changes), 1, 'changes of the live region');

    // At rest nothing runs on the page.
    const before = await h.workDone(page);
    await h.sleep(1500);
    assert.deepEqual(await h.workDone(page), before, 'work at rest');

    for (const [width, height] of [[1200, 700], [700, 900], [960, 720], [333, 555]]) {
      await h.setViewport(page, { width, height });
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

    // The closing key: the text mode back, with the cursor (no glyph: a line under a blank)
    // on row 2; the status names the hexagram and its reading stays, shown.
    await h.press(page, ['Enter']);
    assert.equal(await h.waitStatus(page, 'closing key'), 0);
    assert.equal(await page.$eval('#status', (line) => line.textContent),
      `${n}. Name ${n} - Its meaning. ${ENDED.en}`);
    const blank = new Array(23).fill('');
    assert.deepEqual(await h.canvasRows(page), [h.PROMPT, '\uFFFD', ...blank], 'the text mode');
    assert.deepEqual((await h.reading(page)).map((part) => [part.tag, part.className, part.text]),
      READINGS.english(n), 'the reading after the end');
    assert.equal(await page.$eval('#show-text', (button) => button.ariaExpanded), 'true');
    assert.equal(await page.$eval('#text', (text) => text.getBoundingClientRect().height > 100),
      true, 'the reading shown');

    // The prompt on the screen is the next consultation's: its first key casts, and the
    // reading follows the screen again.
    await waitPhase(page, 'casting', 'the second run');
    await castKeys(page, ['x']);
    await h.waitReading(page, h.PROMPT, 'the second run');
    assert.equal(await status(page), undefined);
    await castKeys(page, ['1', '2', '3', '4', '5'], 2);
    await checkScreen(page, english, 'the second run');
    await h.press(page, ['Escape']);
    assert.equal(await h.waitStatus(page, 'the second run'), 0);
  }));

// A key during the title's scroll closes the screen: its reading comes then, once, and stays.
test('a key during the scroll: the screen read once at the end', () =>
  onPage({}, async (page) => {
    await h.waitRow(page, 1, h.PROMPT, 'start');
    await h.press(page, ['a', 'b', 'c', 'd', 'e']);
    await countChanges(page);
    await h.press(page, ['f']);
    const canvas = await h.waitRow(page, 23, TOP, 'the sixth key');
    await h.sleep(1000);
    await h.press(page, ['g']);
    assert.equal(await h.waitStatus(page, 'a key during the scroll'), 0);
    const n = Number(/(\d+)/.exec(canvas[0])[1]);
    assert.deepEqual((await h.reading(page)).map((part) => [part.tag, part.className, part.text]),
      READINGS.english(n), 'the reading at the end');
    assert.equal(await page.evaluate(() => window.changes), 1, 'changes of the live region');
    assert.equal(await page.$eval('#status', (line) => line.textContent),
      `${n}. Name ${n} - Its meaning. ${ENDED.en}`);
  }));

// The line file beside the English book: the book's words, and a text for every line.
function linesFile() {
  const record = (n, place, lines) => [Buffer.from([0x40 + n, 0x40 + place, 0x40 + lines.length, 0x0a]),
    ...lines.map((line) => h.cp866(line + '\n'))];
  const parts = [...record(0, 1, ['Moving:']), ...record(0, 2, ['None moves.']), ...record(0, 3, ['To:']),
    ...record(0, 4, ['No text.'])];
  for (let n = 1; n <= 64; n++)
    for (let place = 1; place <= 7; place++) parts.push(...record(n, place, [`Line ${place} of ${n}`]));
  return Buffer.concat(parts);
}

// The method chosen under the screen starts the reading anew with it, in the address and kept
// for the next visit; the first screen, the moving lines, the relating hexagram's record, each
// on a key, the last with the title; the status names both hexagrams.
test('moving lines: chosen under the screen, kept, in the address; the whole reading', () =>
  onPage({ books: { ...BOOKS, 'hexora.lin': linesFile() } }, async (page) => {
    await h.waitRow(page, 1, h.PROMPT, 'start');
    assert.equal(await page.$eval('#moving', (choice) => choice.value), '', 'none at first');
    await Promise.all([page.waitForNavigation(), page.select('#moving', 'yarrow')]);
    assert.equal(new URL(page.url()).searchParams.get('moving'), 'yarrow', 'in the address');
    assert.equal(await page.evaluate(() => localStorage.getItem('hexora-moving')), 'yarrow', 'kept');
    assert.equal(await page.$eval('#moving', (choice) => choice.value), 'yarrow');
    assert.equal(new URL(await page.$eval('#book-ru', (link) => link.href)).search,
      '?book=ru&moving=yarrow', 'the other book keeps the method');

    await h.waitRow(page, 1, h.PROMPT, 'after the choice');
    await page.focus('#screen');
    await h.press(page, ['a', 'b', 'c', 'd', 'e', 'f']);
    const first = await h.waitRow(page, 23, TOP, 'the first screen');
    const n = Number(/(\d+)/.exec(first[0])[1]);
    await h.waitReading(page, `${n}. Name ${n} - Its meaning`, 'the first screen read');
    assert.equal((await h.canvasRows(page))[20], '', 'no title on the first screen');

    await h.press(page, ['g']);
    const moving = await h.waitRow(page, 1, 'Moving:', 'the moving lines');
    let ending = `${n}. Name ${n} - Its meaning`;
    if (moving[2].slice(13) === 'None moves.') {
      assert.equal(moving[17], '', 'no relating hexagram');
    } else {
      assert.match(moving[2].slice(13), new RegExp(`^Line [1-6] of ${n}$`), 'the lowest moving line');
      const m = Number(/^To: (\d+)\. /.exec(moving[17])?.[1]);
      assert.ok(m >= 1 && m <= 64, `row 18: ${moving[17]}`);
      const parts = await h.waitReading(page, 'Moving:', 'the moving lines read');
      assert.match(parts.find((part) => part.className === 'figure').text, /, moving/, 'the figure in words');
      await h.press(page, ['h']);
      await h.waitRow(page, 1, `${m}. Name ${m} - Its meaning`, 'the relating hexagram');
      ending += ` \u2192 ${m}. Name ${m} - Its meaning`;
    }
    await h.waitRow(page, 21, TITLE, 'the title on the last screen');
    await h.press(page, ['Enter']);
    assert.equal(await h.waitStatus(page, 'the closing key'), 0);
    assert.equal(await page.$eval('#status', (line) => line.textContent),
      `${ending}. ${ENDED.en}`);

    // The next visit, by an address without the method: the kept one, shown in the address.
    await page.goto(new URL('/', page.url()).href);
    await h.waitRow(page, 1, h.PROMPT, 'the next visit');
    assert.equal(await page.$eval('#moving', (choice) => choice.value), 'yarrow');
    assert.equal(new URL(page.url()).search, '?moving=yarrow');
    await Promise.all([page.waitForNavigation(), page.select('#moving', '')]);
    assert.equal(new URL(page.url()).search, '', 'none: the address without it');
    assert.equal(await page.evaluate(() => localStorage.getItem('hexora-moving')), null);
  }));

// The other engine, where it is installed: a consultation, and an exit without an error.
const firefox = h.findFirefox();
test('in Firefox: a whole consultation, no uncaught error at its end',
  { skip: (!firefox && 'no Firefox is installed') ||
    (h.ENGINE === 'firefox' && 'the whole suite runs in Firefox') }, async () => {
    const engine = await h.launch('firefox');
    try {
      await onPage({ engine }, async (page) => {
        await h.waitReading(page, h.PROMPT, 'start');
        assert.equal(await focused(page), 'screen', 'the focus at load');
        await h.press(page, ['a', 'b', 'c', 'd', 'e', 'f']);
        await h.waitRest(page, 'Firefox');
        const n = Number(/(\d+)/.exec((await h.reading(page))[0].text)[1]);
        assert.deepEqual((await h.reading(page)).map((p) => [p.tag, p.className, p.text]),
          READINGS.english(n), 'the reading');
        await h.press(page, ['Enter']);
        assert.equal(await h.waitStatus(page, 'Firefox'), 0);
      });
    } finally {
      await engine.close();
    }
  });

// Keys reach the program only from the screen, which has the focus at load and shows it; Tab
// and Shift-Tab move the focus, at the prompt and at rest; Enter and Space work the buttons.
test('a consultation by keyboard alone: Tab moves the focus and is no keystroke', () =>
  onPage({}, async (page) => {
    await h.waitRow(page, 1, h.PROMPT, 'start');
    assert.equal(await focused(page), 'screen', 'the focus at load');
    const ring = await page.$eval('#screen', (screen) => {
      const style = getComputedStyle(screen);
      return { style: style.outlineStyle, width: parseFloat(style.outlineWidth) };
    });
    assert.equal(ring.style, 'solid', 'a focus ring');
    assert.ok(ring.width >= 2, `a focus ring of ${ring.width} px`);

    const path = [];
    for (let i = 0; i < 3; i++) {
      await h.press(page, ['Tab']);
      path.push(await focused(page));
    }
    assert.deepEqual(path, ['book-en', 'book-ru', 'show-text'], 'Tab through the page');
    await h.press(page, ['Enter']);
    assert.equal(await page.$eval('#show-text', (button) => button.ariaExpanded), 'true', 'Enter');
    await h.press(page, [' ']);
    assert.equal(await page.$eval('#show-text', (button) => button.ariaExpanded), 'false', 'Space');
    await h.press(page, ['a', 'b']);  // keys on the button: none for the program
    for (let i = 0; i < 3; i++) {
      await page.keyboard.down('Shift');
      await h.press(page, ['Tab']);
      await page.keyboard.up('Shift');
    }
    assert.equal(await focused(page), 'screen', 'Shift-Tab back to the screen');

    await h.press(page, ['1', '2', '3', '4', '5']);
    await h.sleep(800);
    assert.equal((await h.canvasRows(page))[22], '', 'Tab, Enter, Space or a key on the button cast');
    await h.press(page, ['6']);
    const { canvas } = await checkScreen(page, english, 'by keyboard');

    // At rest, Tab leaves the screen and Shift-Tab comes back: the consultation goes on.
    await h.press(page, ['Tab']);
    assert.equal(await focused(page), 'book-en');
    await page.keyboard.down('Shift');
    await h.press(page, ['Tab']);
    await page.keyboard.up('Shift');
    assert.equal(await focused(page), 'screen');
    await h.sleep(500);
    assert.equal(await status(page), undefined, 'Tab at rest ended the consultation');
    assert.deepEqual(await h.canvasRows(page), canvas, 'the screen after Tab');
    await h.press(page, ['Enter']);
    assert.equal(await h.waitStatus(page, 'closing key'), 0);
    assert.equal(await focused(page), 'screen', 'the focus after the end');

    // Enter on a link follows it: the Russian book, its screen focused again.
    await h.press(page, ['Tab', 'Tab']);
    assert.equal(await focused(page), 'book-ru');
    await Promise.all([page.waitForNavigation(), page.keyboard.press('Enter')]);
    assert.match(page.url(), /\?book=ru$/);
    await h.waitReading(page, h.PROMPT, 'the Russian book');
    assert.equal(await focused(page), 'screen', 'the focus on the new page');
  }));

// Browser zoom as it is seen from the page: fewer CSS pixels, each of more device pixels. The
// screen grows on the device, and the page stays within the window's width.
test('zoom at 200 % and 400 % enlarges the screen; the text reflows', () =>
  onPage({}, async (page) => {
    await h.waitRow(page, 1, h.PROMPT, 'start');
    const prompt = await h.canvasRows(page);
    const sizes = {};
    for (const zoom of [1, 2, 4]) {
      await h.setViewport(page, { width: 1280 / zoom, height: 800 / zoom, deviceScaleFactor: zoom });
      await h.sleep(400);
      const seen = await page.evaluate(() => {
        const box = document.getElementById('screen').getBoundingClientRect();
        return { device: box.width * devicePixelRatio, scroll: document.documentElement.scrollWidth,
          width: innerWidth };
      });
      assert.ok(seen.scroll <= seen.width, `${zoom * 100} %: the page ${seen.scroll} px wide in ${seen.width}`);
      assert.deepEqual(await h.canvasRows(page), prompt, `${zoom * 100} %: the screen`);
      sizes[zoom] = seen.device;
    }
    assert.ok(sizes[2] > sizes[1] * 1.05 && sizes[4] > sizes[1] * 1.05,
      `device pixels across the screen at 100, 200, 400 %: ${JSON.stringify(sizes)}`);
  }));

const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, hasTouch: true, isMobile: true };
const LANDSCAPE = { ...PHONE, width: 844, height: 390 };

// What a phone shows: the screen across the width, or as tall as the window; the reading in
// wrapped paragraphs at a readable size, within the width; controls of 24 px and more.
async function checkPhone(page, what) {
  const seen = await page.evaluate(() => {
    const box = (id) => document.getElementById(id).getBoundingClientRect();
    const controls = [...document.querySelectorAll('a, button')].filter((c) => c.offsetParent)
      .map((c) => ({ id: c.id, w: c.getBoundingClientRect().width, h: c.getBoundingClientRect().height }));
    const paragraphs = [...document.querySelectorAll('#reading p')];
    // The window's width less a scroll bar's, as Firefox, which emulates no phone, shows one.
    const { clientWidth: width, clientHeight: height } = document.documentElement;
    return { screen: box('screen').toJSON(), width, height,
      scroll: document.documentElement.scrollWidth, controls,
      font: Math.min(...paragraphs.map((p) => parseFloat(getComputedStyle(p).fontSize))),
      right: Math.max(...paragraphs.map((p) => p.getBoundingClientRect().right)),
      shown: document.getElementById('show-text').ariaExpanded };
  });
  assert.equal(seen.shown, 'true', `${what}: the reading shown at once`);
  assert.ok(seen.font >= 16, `${what}: the reading at ${seen.font} px`);
  assert.ok(seen.right <= seen.width && seen.scroll <= seen.width, `${what}: wider than the window`);
  for (const control of seen.controls)
    assert.ok(control.w >= 24 && control.h >= 24, `${what}: ${control.id} of ${control.w}x${control.h}`);
  return seen;
}

test('a phone: taps are keystrokes, the screen fills the width or the height', () =>
  onPage({ viewport: PHONE }, async (page) => {
    await h.waitRow(page, 1, h.PROMPT, 'start');
    // Firefox's driver emulates no touch screen to the page's media queries.
    if (h.ENGINE === 'chromium')
      assert.deepEqual(await hints(page), { keys: false, touch: true }, 'the hints of a touch screen');
    const tap = async () => {
      const box = await (await page.$('#screen')).boundingBox();
      await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
      await h.sleep(150);
    };
    for (let i = 0; i < 5; i++) await tap();
    await h.sleep(800);
    assert.equal((await h.canvasRows(page))[22], '', 'five taps opened the screen');
    await tap();
    const { parts } = await checkScreen(page, english, 'taps');
    const portrait = await checkPhone(page, 'portrait');
    assert.equal(portrait.screen.width, portrait.width, 'the screen across the width');
    assert.ok(parts.length >= 6, 'the reading in paragraphs');

    await h.setViewport(page, LANDSCAPE);
    await h.sleep(400);
    const landscape = await checkPhone(page, 'landscape');
    assert.equal(landscape.screen.top, 0);
    // Within a pixel's rounding: Firefox lays the box out in fractions of a pixel.
    assert.ok(Math.abs(landscape.screen.height - landscape.height) < 0.5,
      `the screen as tall as the window: ${landscape.screen.height} of ${landscape.height}`);
    assert.ok(landscape.screen.width > portrait.screen.width, 'smaller in landscape');
    await tap();
    assert.equal(await h.waitStatus(page, 'closing tap'), 0);

    // The next six taps cast the next consultation.
    await waitPhase(page, 'casting', 'the new consultation');
    for (let i = 1; i <= 6; i++) {
      await tap();
      await waitCount(page, i, 'the new consultation');
    }
    await checkScreen(page, english, 'the new consultation');
  }));

// The words around the screen, but for the names of the program, the key Tab, the other
// book's link, the banner and the reading of the screen (the book's own words).
const pageWords = (page) => page.evaluate(() => {
  const skip = new Set(['reading', 'kept-reading', 'notes', 'book-en', 'history']);
  const texts = [];
  const walk = (node) => {
    if (node.nodeType === Node.TEXT_NODE) texts.push(node.textContent);
    else if (!skip.has(node.id) && node.localName !== 'noscript' && node.localName !== 'script' &&
             node.localName !== 'style')
      for (const child of node.childNodes) walk(child);
  };
  walk(document.body);
  for (const element of document.querySelectorAll('[aria-label]')) texts.push(element.ariaLabel);
  texts.push(document.title);
  return texts.join(' ');
});
const ENGLISH_WORD = /\b(?!Hexora\b|Tab\b|make\b|serve\b)[A-Za-z]{2,}\b/g;

// The Russian book gives a Russian page: its language, its title and every word around the
// screen, the count and the ending; the choice is kept for the next visit by the plain
// address, until the English book is chosen.
test('?book=ru: a Russian page, kept for the next visit', () =>
  onPage({ query: '?book=ru' }, async (page) => {
    await h.waitRow(page, 1, h.PROMPT, 'start');
    assert.equal(await page.evaluate(() => document.documentElement.lang), 'ru');
    assert.equal(await page.title(), 'Hexora: Книга Перемен');
    assert.deepEqual((await pageWords(page)).match(ENGLISH_WORD), null, 'English words on the page');
    await waitPhase(page, 'casting', 'the Russian page');
    await castKeys(page, ['q', 'w', 'e', 'r', 't', 'y'], 1, (k) => `${k} из 6 клавиш`);
    const { parts, n } = await checkScreen(page, russian, 'the Russian book');
    // The book's words are the page's; the banner's English words are marked.
    assert.deepEqual(parts.map((part) => [part.lang, part.spans]),
      [['', []], ['', []], ['', []], ['', []], ['', []], ['', []], ['en', []]],
      'languages of the reading');
    assert.deepEqual(await h.axeViolations(page), [], 'axe at rest');
    await h.press(page, ['z']);
    assert.equal(await h.waitStatus(page, 'closing key'), 0);
    assert.equal(await page.$eval('#status', (line) => line.textContent),
      `${n}. Имя ${n} - Смысл. ${ENDED.ru}`);
    assert.deepEqual((await pageWords(page)).match(ENGLISH_WORD), null, 'English words after the end');
    assert.deepEqual(await h.axeViolations(page), [], 'axe after the end');

    // The next visit by the plain address: the Russian book again, said in the address.
    await page.goto(new URL('/', page.url()).href);
    await h.waitRow(page, 1, h.PROMPT, 'the next visit');
    assert.equal(await page.evaluate(() => document.documentElement.lang), 'ru');
    assert.equal(new URL(page.url()).search, '?book=ru');
    await Promise.all([page.waitForNavigation(), page.click('#book-en')]);
    await h.waitRow(page, 1, h.PROMPT, 'the English book');
    assert.equal(await page.evaluate(() => document.documentElement.lang), 'en');
    assert.equal(await page.title(), 'Hexora: the Book of Changes');
    await page.goto(new URL('/', page.url()).href);
    await h.waitRow(page, 1, h.PROMPT, 'a visit after the English book');
    assert.equal(await page.evaluate(() => document.documentElement.lang), 'en');
    assert.equal(new URL(page.url()).search, '');
  }));

// axe-core's rules, WCAG's and its best practices, on the page at each stage of a run.
for (const [what, viewport] of [['desktop', undefined], ['phone', PHONE]]) {
  test(`axe-core finds nothing at the prompt, at rest and after the end (${what})`, () =>
    onPage({ viewport }, async (page) => {
      await h.waitRow(page, 1, h.PROMPT, 'start');
      assert.deepEqual(await h.axeViolations(page), [], 'at the prompt');
      await h.press(page, ['a', 'b', 'c', 'd', 'e', 'f']);
      await checkScreen(page, english, what);
      assert.deepEqual(await h.axeViolations(page), [], 'at rest');
      await h.press(page, ['g']);
      assert.equal(await h.waitStatus(page, 'closing key'), 0);
      assert.deepEqual(await h.axeViolations(page), [], 'after the end');
    }));
}

// Named keys and repeats are keystrokes; the browser's own shortcuts (F5, Ctrl-R) keep their
// default and are none, and only the keys that would move the page lose theirs while the
// program reads the keys.
test('named keys and repeats are keystrokes; shortcuts keep working', () =>
  onPage({}, async (page) => {
    await h.waitRow(page, 1, h.PROMPT, 'start');
    for (let i = 0; i < 3; i++) {  // a press and two auto-repeats
      await page.keyboard.down('x');
      await h.sleep(150);
    }
    await page.keyboard.up('x');
    const send = (key, ctrlKey = false) => page.$eval('#screen', (screen, key, ctrlKey) =>
      !screen.dispatchEvent(new KeyboardEvent('keydown', { key, ctrlKey, cancelable: true,
        bubbles: true })), key, ctrlKey);
    await waitCount(page, 3, 'a press and two repeats');
    const prevented = {};
    for (const [key, ctrl] of [['F5'], ['Tab'], ['r', true], ['Insert'], ['Delete'], ['Enter']]) {
      prevented[(ctrl ? 'Ctrl-' : '') + key] = await send(key, ctrl);
      await h.sleep(150);
    }
    assert.deepEqual(prevented, { F5: false, Tab: false, 'Ctrl-r': false, Insert: false,
      Delete: false, Enter: false });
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
      const message = [['h2', 'Unable to open data file'], ['p', BANNER]];
      const words = async () => (await h.reading(page)).map((part) => [part.tag, part.text]);
      await h.waitReading(page, 'Unable to open data file', what);
      assert.deepEqual(await words(), message, `${what}: the reading`);
      await h.press(page, ['Enter']);
      assert.equal(await h.waitStatus(page, what), 3);
      assert.deepEqual(await words(), message, `${what}: the reading after the end`);
      assert.equal(await page.$eval('#status', (line) => line.textContent),
        'The data file cannot be opened (status 3). A new consultation is ready on the screen: six keys cast it.');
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
