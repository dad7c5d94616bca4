// SPDX-License-Identifier: MIT
// What the page's browser tests share: books whose records show what the page makes of them,
// the screens and readings they give, a page of its own for each case in the engine's browser,
// and the waits for the page's stages, its count and its screen.
import assert from 'node:assert/strict';
import { after, before } from 'node:test';

import * as h from './harness.mjs';

export const BUILD = process.env.HEXORA_WEB_SITE;
h.needBrowserBuild(BUILD);

export const TOP = '╔' + '═'.repeat(53) + '╤' + '═'.repeat(24) + '╗';
export const BOTTOM = '╚' + '═'.repeat(53) + '╧' + '═'.repeat(24) + '╝';
export const TITLE = ' '.repeat(32) + '■ КНИГА ПЕРЕМЕН ■';  // at rest on columns 33 to 49
export const BANNER = 'HEXORA - the Book of Changes, cast by your own hand; Free software, 2026';

// Records as the books lay them out: the name, the trigrams, the figure drawn from the top
// line down with the judgement beside it, then paragraphs between blank lines. The lines of
// hexagram n, from the bottom up, follow the bits of n - 1.
export const linesOf = (n) => [0, 1, 2, 3, 4, 5].map((i) => ((n - 1) >> i) & 1 ? 'broken' : 'whole');
export const bar = (line) => line === 'whole' ? '▄'.repeat(8) : '▄▄▄  ▄▄▄';
export const figure = (n, beside) => linesOf(n).reverse().map((line, i) =>
  `  ${bar(line)}${beside[i] ? '   ' + beside[i] : ''}`);
export const english = (n) => [`${n}. Name ${n} - Its meaning`, 'Above: Fire (Li). Below: Water (Kan).',
  '', ...figure(n, ['Judgement: the first line', `of the judgement of ${n}.`]), '',
  'Image: one line.', '', 'Advice: two lines', 'of advice.'];
// How the page says a consultation ended, and what the screen offers now, in either language.
export const ENDED = { en: 'The consultation has ended. A new consultation is ready on the screen: six keys cast it.',
  ru: 'Гадание окончено. На экране готово новое гадание: его бросают шесть клавиш.' };
export const russian = (n) => [`${n}. Имя ${n} - Смысл`, 'Вверху: Огонь. Внизу: Вода.', '',
  ...figure(n, ['Суждение: первая строка', 'и вторая.']), '', 'Совет: одна строка.'];
export const BOOKS = { 'hexora.dat': h.book(english), 'ru/hexora.dat': h.book(russian) };

// The reading of record n at rest, as h.reading gives it (tag, class, words).
export const figureWords = (n, name) => `The figure of hexagram ${n}, ${name}, from the bottom line ` +
  `up: ${linesOf(n).join(', ')}.`;
export const RU_LINES = { whole: 'сплошная', broken: 'прерванная' };
export const figureRussian = (n, name) => `Фигура гексаграммы ${n}, ${name}, линии снизу вверх: ` +
  `${linesOf(n).map((line) => RU_LINES[line]).join(', ')}.`;
export const TAIL = [['p', 'title', 'КНИГА ПЕРЕМЕН'], ['p', 'frame', BANNER]];
export const READINGS = {
  english: (n) => [['h2', '', `${n}. Name ${n} - Its meaning`],
    ['p', '', 'Above: Fire (Li). Below: Water (Kan).'],
    ['p', 'figure', figureWords(n, `Name ${n} - Its meaning`)],
    ['p', '', `Judgement: the first line of the judgement of ${n}.`],
    ['p', '', 'Image: one line.'], ['p', '', 'Advice: two lines of advice.'], ...TAIL],
  russian: (n) => [['h2', '', `${n}. Имя ${n} - Смысл`], ['p', '', 'Вверху: Огонь. Внизу: Вода.'],
    ['p', 'figure', figureRussian(n, `Имя ${n} - Смысл`)],
    ['p', '', 'Суждение: первая строка и вторая.'], ['p', '', 'Совет: одна строка.'], ...TAIL],
};

export let browser;
before(async () => { browser = await h.launch(); });
after(async () => { await browser?.close(); });

// Runs body(page) on a page of its own: the page's files with the books, served (isolated
// unless said), in a fresh browser context that counts the frames and timers the page runs;
// setup(page) comes before the page loads. Any uncaught error on the page fails the case.
export async function onPage({ books = BOOKS, query = '', viewport = { width: 1280, height: 800 },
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
export async function checkScreen(page, record, what) {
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
export const countChanges = (page) => page.evaluate(() => {
  window.changes = 0;
  new MutationObserver(() => { window.changes++; }).observe(document.getElementById('reading'),
    { subtree: true, childList: true, characterData: true, attributes: true });
});

// Waits until the page is at the stage: 'loading', 'casting' (the prompt stands), 'screen'.
export async function waitPhase(page, want, what = '') {
  await page.waitForFunction((want) => document.getElementById('screen').dataset.phase === want,
    { polling: 50, timeout: 30000 }, want).catch(async (error) => {
    throw new Error(`${what}: the page never came to '${want}' (it is at ` +
      `'${await page.$eval('#screen', (s) => s.dataset.phase)}'): ${error.message}`);
  });
}

// Waits until the count under the screen says n keys of the six, and the program has taken the
// key (none waits in its buffer): a key sent before then would make one line with it.
export async function waitCount(page, n, what = '', words = (k) => `${k} of 6 keys`) {
  await page.waitForFunction((text) => document.getElementById('count').textContent === text &&
    (!run || !run._web_keys_waiting()), { polling: 50, timeout: 30000 }, words(n)).catch(async (error) => {
    throw new Error(`${what}: the count never said '${words(n)}' with the key taken (it says ` +
      `'${await page.$eval('#count', (c) => c.textContent)}'): ${error.message}`);
  });
}

// Presses each key once the one before it has made its line, as the count says: the count
// of the first is from (1 unless said).
export async function castKeys(page, keys, from = 1, words) {
  for (const [i, key] of keys.entries()) {
    await page.keyboard.press(key);
    await waitCount(page, from + i, `key ${key}`, words);
  }
}

// Which hints show: those of a keyboard, those of a touch screen.
export const hints = (page) => page.evaluate(() => ({
  keys: document.getElementById('how-keys').getClientRects().length > 0,
  touch: document.getElementById('how-touch').getClientRects().length > 0 }));

export const focused = (page) => page.evaluate(() => document.activeElement?.id || '');
export const status = (page) => page.$eval('#status', (line) => line.dataset.status);
