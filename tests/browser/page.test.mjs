// SPDX-License-Identifier: MIT
// The browser build in the engine's headless browser: whole consultations by keys alone and by
// taps, the screen read back from the canvas and matched against the font, the page's reading
// of it (the live region), zoom and phones, axe-core's checks, the books and the Russian page,
// a missing book, and which keys are keystrokes. No case leaves an uncaught error.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import * as h from './harness.mjs';
import { TOP, TITLE, BANNER, english, ENDED, russian, BOOKS, READINGS, browser, onPage, checkScreen,
  countChanges, waitPhase, waitCount, castKeys, hints, focused, status } from './page_cases.mjs';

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
