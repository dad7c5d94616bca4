// SPDX-License-Identifier: MIT
// The page around the program: it starts a run on a fresh module, is the PC's keyboard (key
// presses on the screen and taps on it go to web_key, the keyboard interrupt), shows the
// frames the worker sends on the canvas, reads the screen as text once it comes to rest, says
// how far the casting is and how the run ended, and keeps each reading: in the address, to
// copy, and in a short list in this browser. Its words are in the language of the book.
'use strict';

const $ = (id) => document.getElementById(id);
const screenBox = $('screen');
const canvas = $('canvas');
const textBox = $('text');
const readingBox = $('reading');
const textButton = $('show-text');
const statusLine = $('status');
const countLine = $('count');
const notesLine = $('notes');
const movingChoice = $('moving');

const SCREEN_W = 640, SCREEN_H = 200, ROWS = 25;
const MAX_SIDE = 8192;  // the largest canvas side asked for
const KEYS = 6;         // the keys of a casting

// The words of the page, in the language of the book in use.
const WORDS = {
  en: {
    title: 'Hexora: the Book of Changes',
    screen: 'The Hexora screen: press any key here',
    how: 'Think of your question, then press any key six times on the screen, at your own pace; one more key closes it.',
    howKeys: 'Tab leaves the screen.',
    howTouch: 'A tap on the screen is a key press.',
    book: 'Book:',
    showText: 'The screen as text',
    movingLabel: 'Moving lines:',
    movingNone: 'none, the first hexagram alone',
    movingCoins: 'three coins',
    movingYarrow: 'yarrow stalks',
    loading: 'Loading the program…',
    loaded: (share) => `Loading the program… ${share} %`,
    loadedBytes: (kb) => `Loading the program… ${kb} KB`,
    refused: 'Still loading: that key was not taken. Press your keys once the prompt is on the screen.',
    count: (n) => `${n} of 6 keys`,
    endings: {
      0: 'The consultation has ended.',
      1: 'The program works on a CGA monitor only (status 1).',
      2: 'The screen cannot show graphics: the hexagram\'s number is printed instead (status 2).',
      3: 'The data file cannot be opened (status 3).',
      4: 'Keyboard input ended while the program waited for a key (status 4).',
    },
    endedWith: (status) => `The program ended with status ${status}.`,
    stopped: (what) => `The program stopped: ${what}.`,
    next: 'A new consultation is ready on the screen: six keys cast it.',
    figure: 'The figure of hexagram',
    figureNone: 'The figure',
    figureLines: (lines) => `from the bottom line up: ${lines.join(', ')}.`,
    whole: 'whole', broken: 'broken', moving: 'moving',
    keptHeading: 'The reading',
    keptSaid: 'A reading kept in the page\'s address.',
    changing: (lines) => `Moving lines: ${lines.join(', ')}.`,
    notInBook: (n) => `Hexagram ${n} is not in this book.`,
    link: 'A link to this reading',
    copy: 'Copy the reading and its link',
    copied: 'Copied.',
    copyFailed: 'Not copied: this browser let the page have no clipboard. Select the reading and its link by hand.',
    historyHeading: 'Readings made in this browser',
    historyNote: 'Kept in this browser only; nothing is sent anywhere.',
    clear: 'Clear this list',
    insecure: 'Hexora cannot start here: this page came over plain http from another machine, where the ' +
      'browser gives it no shared memory and runs no service worker. Open it over https, or on the ' +
      'machine that serves it as http://localhost (make serve serves it there).',
    notIsolated: 'Hexora cannot start: this page is not cross-origin isolated, so the browser gives it ' +
      'no shared memory. Its server must send it with the headers ' +
      '"Cross-Origin-Opener-Policy: same-origin" and "Cross-Origin-Embedder-Policy: ' +
      'require-corp" (make serve does), or the browser must let the page\'s service worker add ' +
      'them: open it over https or from localhost, in a window that is not private.',
    noThreads: 'Hexora cannot start: this browser has no WebAssembly threads (shared memory and ' +
      'atomics). Open the page in a current Firefox, Chromium or Safari.',
    loadFailed: 'Hexora cannot start: its program (hexora.wasm) did not arrive, as the network or the ' +
      'server failed. Reload the page to try again.',
  },
  ru: {
    title: 'Hexora: Книга Перемен',
    screen: 'Экран Hexora: нажимайте здесь любую клавишу',
    how: 'Задумайте свой вопрос и шесть раз нажмите на экране любую клавишу, в своём темпе; ещё одна клавиша закрывает его.',
    howKeys: 'Tab уводит с экрана.',
    howTouch: 'Касание экрана — нажатие клавиши.',
    book: 'Книга:',
    showText: 'Экран текстом',
    movingLabel: 'Подвижные линии:',
    movingNone: 'нет, только первая гексаграмма',
    movingCoins: 'три монеты',
    movingYarrow: 'стебли тысячелистника',
    loading: 'Программа загружается…',
    loaded: (share) => `Программа загружается… ${share} %`,
    loadedBytes: (kb) => `Программа загружается… ${kb} КБ`,
    refused: 'Программа ещё загружается: эта клавиша не принята. Нажимайте клавиши, когда на экране появится приглашение.',
    count: (n) => `${n} из 6 клавиш`,
    endings: {
      0: 'Гадание окончено.',
      1: 'Программа работает только с монитором CGA (код 1).',
      2: 'Экран не может показать графику: вместо неё выведен номер гексаграммы (код 2).',
      3: 'Файл данных не открывается (код 3).',
      4: 'Ввод с клавиатуры прекратился, пока программа ждала клавишу (код 4).',
    },
    endedWith: (status) => `Программа завершилась с кодом ${status}.`,
    stopped: (what) => `Программа остановилась: ${what}.`,
    next: 'На экране готово новое гадание: его бросают шесть клавиш.',
    figure: 'Фигура гексаграммы',
    figureNone: 'Фигура',
    figureLines: (lines) => `линии снизу вверх: ${lines.join(', ')}.`,
    whole: 'сплошная', broken: 'прерванная', moving: 'подвижная',
    keptHeading: 'Гадание',
    keptSaid: 'Гадание, сохранённое в адресе страницы.',
    changing: (lines) => `Подвижные линии: ${lines.join(', ')}.`,
    notInBook: (n) => `Гексаграммы ${n} нет в этой книге.`,
    link: 'Ссылка на это гадание',
    copy: 'Скопировать гадание и ссылку',
    copied: 'Скопировано.',
    copyFailed: 'Не скопировано: браузер не дал странице буфер обмена. Выделите гадание и ссылку вручную.',
    historyHeading: 'Гадания в этом браузере',
    historyNote: 'Хранятся только в этом браузере; ничего никуда не отправляется.',
    clear: 'Очистить список',
    insecure: 'Hexora не может запуститься: страница пришла по обычному http с другой машины, где браузер ' +
      'не даёт ей общей памяти и не запускает сервис-воркер. Откройте её по https или на машине, ' +
      'которая её отдаёт, как http://localhost (так её отдаёт make serve).',
    notIsolated: 'Hexora не может запуститься: страница не изолирована от других источников ' +
      '(cross-origin isolated), и браузер не даёт ей общей памяти. Сервер должен отдавать её с ' +
      'заголовками "Cross-Origin-Opener-Policy: same-origin" и "Cross-Origin-Embedder-Policy: ' +
      'require-corp" (make serve так и делает), или браузер должен дать их добавить сервис-воркеру ' +
      'страницы: откройте её по https или с localhost, не в приватном окне.',
    noThreads: 'Hexora не может запуститься: в этом браузере нет потоков WebAssembly (общей памяти и ' +
      'атомарных операций). Откройте страницу в современном Firefox, Chromium или Safari.',
    loadFailed: 'Hexora не может запуститься: её программа (hexora.wasm) не пришла — подвела сеть или ' +
      'сервер. Перезагрузите страницу, чтобы попробовать снова.',
  },
};

// The book in use: the address's ?book=, else the one chosen before (the page's head has set
// the page's language from the same choice), else the English one.
const BOOKS = ['en', 'ru'];
function storedBook() {
  try { return localStorage.getItem('hexora-book'); } catch (e) { return null; }
}
function bookChoice() {
  const asked = new URLSearchParams(location.search).get('book');
  if (BOOKS.includes(asked)) return asked;
  return BOOKS.includes(storedBook()) ? storedBook() : 'en';
}
const LANG = bookChoice();
const T = WORDS[LANG];
const bookName = () => LANG === 'ru' ? 'ru/hexora.dat' : 'hexora.dat';

// Keys that only change other keys, or make no character of their own.
const NO_KEYSTROKE = new Set(['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'OS', 'Super',
  'Hyper', 'Fn', 'FnLock', 'CapsLock', 'NumLock', 'ScrollLock', 'Symbol', 'SymbolLock', 'Dead',
  'Process', 'Compose', 'Unidentified']);

// Keys the page or the browser uses: Tab moves the focus, the function keys and the rest are
// the browser's (reload, find, full screen, its menus).
const BROWSER_KEYS = new Set(['Tab', 'ContextMenu', 'PrintScreen', 'Help', 'Find', 'Props',
  'Cancel', 'Select', 'Execute', 'Open', 'Print', 'Save', 'Close', 'Again', 'Undo', 'Copy',
  'Cut', 'Paste', 'ZoomIn', 'ZoomOut', 'ZoomToggle']);
const BROWSER_KEY_NAMES = /^(F\d+|Soft\d+|Browser|Audio|Media|Launch|Mail|Volume|Power|Wake|Standby|Hibernate)/;

// Keys whose default would move the page while the screen takes the keys.
const PAGE_MOVERS = new Set([' ', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'PageUp',
  'PageDown', 'Home', 'End', 'Backspace']);

let run = null;  // the module of the run in progress; null between runs
// Where the run is: 'loading' until its prompt stands, 'casting' until the graphics screen,
// then 'screen' until it ends.
let phase = 'loading';
const setPhase = (now) => { phase = now; screenBox.dataset.phase = now; };
let cast = 0;            // the keys of this casting that made a line
let readied = false;      // the first run has come to its prompt, or ended
let drawnAny = false;    // a frame has been drawn: the loading word is gone for good
let holdReading = false; // the ended run's reading stays until the next casting's first key
const picture = document.createElement('canvas');  // the 640x200 pixels of the last frame
picture.width = SCREEN_W;
picture.height = SCREEN_H;
let pendingFrame = null;
let frameAsked = false;
// The visitor asks for reduced motion: the program's pauses take no time (web_still), and a
// graphics screen is drawn once it is at rest.
let still = false;

// What the reading shows: its screen's rows, the graphics screen the run last drew, the first
// lines of the screens that showed a hexagram's record, in order, and the moving lines that a
// screen of them marked (from the bottom, 1 to 6).
let readRows = null;
let lastGraphics = null;
let headings = [];
let movingSeen = null;

// Why the program cannot run here, or null.
function missingSupport() {
  if (!window.crossOriginIsolated) return window.isSecureContext ? T.notIsolated : T.insecure;
  try {
    const memory = new WebAssembly.Memory({ initial: 1, maximum: 1, shared: true });
    if (memory.buffer instanceof SharedArrayBuffer) return null;
  } catch (e) { /* no shared memory for WebAssembly */ }
  return T.noThreads;
}

// The page cannot run: the reason and what to do stand first, and no empty screen before it.
function cannotRun(why) {
  run = null;
  setPhase('none');
  $('monitor').hidden = true;
  screenBox.removeAttribute('tabindex');
  $('how').hidden = true;
  countLine.textContent = '';
  const explain = $('explain');
  explain.textContent = why;
  explain.hidden = false;
}

// The BIOS code of a key press: its ASCII byte, Enter, Escape and Backspace as the PC codes
// them, 0 for any other key.
function biosCode(event) {
  const chars = [...event.key];
  if (chars.length === 1) {
    const c = chars[0].codePointAt(0);
    return c >= 0x80 ? 0 : c;
  }
  return { Enter: 13, Escape: 27, Backspace: 8 }[event.key] || 0;
}

// A key for the program: not a modifier, no shortcut (Ctrl, Alt or Meta held; AltGr is a
// character's), not one the page or the browser uses.
function isKeystroke(event) {
  if (event.key === undefined || NO_KEYSTROKE.has(event.key)) return false;
  const altGraph = event.getModifierState && event.getModifierState('AltGraph');
  if (!altGraph && (event.ctrlKey || event.altKey || event.metaKey)) return false;
  return !BROWSER_KEYS.has(event.key) && !BROWSER_KEY_NAMES.test(event.key);
}

// A keystroke for the program, from a key or a tap: while no prompt stands it is refused, and
// the page says so; in the casting, a key that made a line is counted under the screen.
function keystroke(code) {
  if (!run || phase === 'loading') {
    countLine.textContent = T.refused;
    return;
  }
  const line = run._web_key(code);
  if (phase !== 'casting' || !line || cast >= KEYS) return;
  cast++;
  if (cast === 1) newCasting();
  countLine.textContent = T.count(cast);
}

// The first key of a consultation: the one before it is kept (its reading in the address and
// the list), and the page now follows the new one.
function newCasting() {
  notesLine.textContent = '';
  statusLine.replaceChildren();
  delete statusLine.dataset.status;
  if (holdReading) {
    holdReading = false;
    lastGraphics = null;
    headings = [];
    movingSeen = null;
    if (readRows?.next) read(readRows.next, false);
  }
}

// Keys reach the program only from the screen; elsewhere they do what they do on any page.
screenBox.addEventListener('keydown', (event) => {
  if (!isKeystroke(event)) return;
  if (PAGE_MOVERS.has(event.key)) event.preventDefault();
  keystroke(biosCode(event));
});

screenBox.addEventListener('pointerdown', (event) => {
  if (!event.isPrimary || event.button !== 0) return;
  keystroke(0x20);
});

// A frame from the worker: kept until the next animation frame draws it. The reading follows
// the text screens, and a graphics screen once it is at rest or once the run leaves it.
function takeFrame(rgba, rows, graphics, resting) {
  // With reduced motion the screen is shown once it stands, never a step of the title.
  if (!graphics || resting || !still) pendingFrame = rgba;
  if (pendingFrame && !frameAsked) {
    frameAsked = true;
    requestAnimationFrame(drawFrame);
  }
  rows = rows.split('\n').slice(0, ROWS);
  if (graphics) {
    if (phase === 'casting') setPhase('screen');
    lastGraphics = rows;
    if (resting) read(rows, true);
  } else {
    if (phase === 'loading') prompted();
    if (holdReading && readRows) readRows.next = rows;
    else read(lastGraphics || rows, Boolean(lastGraphics));
  }
}

// The first run is at its prompt or over: the service worker may now keep the page's files
// (offline.js), its requests for them no longer in the way of the page's own.
function pageReady() {
  if (readied) return;
  readied = true;
  dispatchEvent(new Event('hexora-ready'));
}

// The prompt stands: the keys from now on cast.
function prompted() {
  pageReady();
  setPhase('casting');
  cast = 0;
  if (countLine.textContent === T.refused) countLine.textContent = '';
}

function drawFrame() {
  frameAsked = false;
  const rgba = pendingFrame;
  pendingFrame = null;
  if (!rgba) return;
  const pixels = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length);
  picture.getContext('2d').putImageData(new ImageData(pixels, SCREEN_W, SCREEN_H), 0, 0);
  paint();
  if (!drawnAny) {
    drawnAny = true;
    $('loading').hidden = true;
  }
}

// The picture enlarged by whole numbers on the canvas; the browser scales the canvas smoothly
// down to the frame.
function paint() {
  const context = canvas.getContext('2d');
  context.imageSmoothingEnabled = false;
  context.drawImage(picture, 0, 0, canvas.width, canvas.height);
}

// The language of a text of the books: Russian where Cyrillic letters outnumber Latin ones.
function languageOf(text) {
  const count = (letters) => (text.match(letters) || []).length;
  return count(/[\u0400-\u04ff]/g) > count(/[A-Za-z]/g) ? 'ru' : 'en';
}

// An element of the given words, marked with their language where it is not the page's.
function words(tag, text, className) {
  const element = document.createElement(tag);
  element.textContent = text;
  if (languageOf(text) !== document.documentElement.lang) element.lang = languageOf(text);
  if (className) element.className = className;
  return element;
}

const FRAME_CHARS = /[\u2500-\u257f]+/;   // the banner's box drawing
const TITLE_MARK = /\u25a0/;             // the squares around the title
// A line of the figure at the start of a row: one bar (whole) or two (broken), the mark of a
// moving line that the screen of the moving lines draws beside it (a circle or a cross), then
// the text beside it.
const FIGURE_LINE = /^ *(\u2584{3,})( +\u2584{3,})?(?: ([\u25cbx])(?= |$))? *(.*)$/;
const RECORD_HEADING = /^(\d+)\.\s/;  // a hexagram's record begins with its number

// The figure in words: the hexagram that the first line names, its lines from the bottom up.
function figureWords(lines, first) {
  const p = document.createElement('p');
  p.className = 'figure';
  const named = /^(\d+)\.?\s+(.+)$/.exec(first || '');
  const said = [...lines].reverse().map((line) =>
    T[line.broken ? 'broken' : 'whole'] + (line.moving ? `, ${T.moving}` : ''));
  if (named) p.append(`${T.figure} ${named[1]}, `, words('span', named[2]), ', ');
  else p.append(`${T.figureNone}, `);
  p.append(T.figureLines(said));
  return p;
}

// The screen's rows as a reading: on the graphics screen its first line as a heading, the
// rows between blank ones joined into paragraphs, the figure in words before the text beside
// it, the title and the banner as their words; on a text screen, its lines. Also gives the
// first line and the moving lines a figure marks.
function readingOf(rows, graphics, heading = 'h2') {
  const nodes = [];
  let first = null;
  let moving = null;
  let paragraph = [];
  let figure = null;  // { at, lines } while the rows draw one
  const endParagraph = () => {
    if (paragraph.length) nodes.push(words('p', paragraph.join(' ')));
    paragraph = [];
  };
  const endFigure = () => {
    if (!figure) return;
    nodes.splice(figure.at, 0, figureWords(figure.lines, first));
    const marked = figure.lines.map((line, i) => line.moving ? figure.lines.length - i : 0)
      .filter(Boolean).reverse();
    if (marked.length) moving = marked;
    figure = null;
  };
  for (const row of rows) {
    const line = row.trim();
    const bar = graphics && FIGURE_LINE.exec(row);
    if (!bar) endFigure();
    if (!line) {
      endParagraph();
    } else if (!graphics) {
      nodes.push(words('p', line));
    } else if (bar) {
      if (!figure) {
        endParagraph();
        figure = { at: nodes.length, lines: [] };
      }
      figure.lines.push({ broken: Boolean(bar[2]), moving: Boolean(bar[3]) });
      if (bar[4]) paragraph.push(bar[4]);
    } else if (FRAME_CHARS.test(line)) {
      endParagraph();
      const fields = line.split(FRAME_CHARS).map((field) => field.trim()).filter(Boolean);
      if (fields.length) nodes.push(words('p', fields.join('; '), 'frame'));
    } else if (TITLE_MARK.test(line)) {
      endParagraph();
      nodes.push(words('p', line.replaceAll('\u25a0', '').trim(), 'title'));
    } else if (first === null) {
      first = line;
      nodes.push(words(heading, line));
    } else {
      paragraph.push(line);
    }
  }
  endFigure();
  endParagraph();
  return { nodes, first, moving };
}

// Shows the screen's rows as the reading, unless it already shows them: one change of the
// live region for each screen read.
function read(rows, graphics) {
  if (readRows && readRows.graphics === graphics &&
      readRows.rows.join('\n') === rows.join('\n')) return;
  readRows = { rows, graphics };
  const { nodes, first, moving } = readingOf(rows, graphics);
  if (graphics && first && RECORD_HEADING.test(first) && headings[headings.length - 1] !== first)
    headings.push(first);
  if (graphics && moving) movingSeen = moving;
  readingBox.replaceChildren(...nodes);
}

function showText(shown) {
  textBox.classList.toggle('hidden', !shown);
  textButton.setAttribute('aria-expanded', String(shown));
}

// Places the canvas in the screen's padding box by the window program's rule, in device
// pixels.
function place() {
  if (!run) return;
  const box = screenBox.getBoundingClientRect();
  const pad = parseFloat(getComputedStyle(screenBox).paddingLeft) || 0;
  const ratio = window.devicePixelRatio || 1;
  const at = run._web_layout(Math.round((box.width - 2 * pad) * ratio),
    Math.round((box.height - 2 * pad) * ratio), MAX_SIDE) >> 2;
  const [x, y, w, h, kx, ky] = run.HEAP32.slice(at, at + 6);
  if (canvas.width !== SCREEN_W * kx || canvas.height !== SCREEN_H * ky) {
    canvas.width = SCREEN_W * kx;
    canvas.height = SCREEN_H * ky;
  }
  Object.assign(canvas.style, { left: `${pad + x / ratio}px`, top: `${pad + y / ratio}px`,
    width: `${w / ratio}px`, height: `${h / ratio}px` });
  paint();
}

new ResizeObserver(place).observe(screenBox);

// The run is over: its status in words, after a consultation the hexagram's own first line
// (and with moving lines, that of the hexagram they lead to) with its reading kept open
// below and in the address; then the next consultation is made ready at once, so that the
// prompt on the screen is true and the next six keys cast.
function ended(status, said) {
  pageReady();
  run = null;
  setPhase('loading');
  if (lastGraphics) read(lastGraphics, true);
  holdReading = true;
  countLine.textContent = '';
  statusLine.replaceChildren();
  const trimmed = (heading) => heading.replace(/[\s.]+$/, '');
  if (status === 0 && headings.length) {
    statusLine.append(words('strong', trimmed(headings[0])));
    if (headings.length > 1) statusLine.append(' \u2192 ', words('strong', trimmed(headings[headings.length - 1])));
    statusLine.append('. ');
    showText(true);
    keepReading();
  }
  statusLine.append(said || T.endings[status] || T.endedWith(status));
  statusLine.dataset.status = String(status);
  if (status !== 'abort') {
    statusLine.append(' ', T.next);
    startRun();
  }
}

// Fetches a file of the build; null when it cannot be had. With progress, the bytes so far and
// the whole (where the answer says it) are told as they come.
async function fetched(name, progress) {
  try {
    const response = await fetch(name);
    if (!response.ok) return null;
    if (!progress || !response.body) return new Uint8Array(await response.arrayBuffer());
    const whole = response.headers.get('Content-Encoding') ? 0 :
      Number(response.headers.get('Content-Length')) || 0;
    const reader = response.body.getReader();
    const parts = [];
    let got = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      parts.push(value);
      got += value.length;
      progress(got, whole);
    }
    const bytes = new Uint8Array(got);
    let at = 0;
    for (const part of parts) {
      bytes.set(part, at);
      at += part.length;
    }
    return bytes;
  } catch (e) {
    return null;
  }
}

// The loading word and its bar, while the module comes.
function loadingShows(got, whole) {
  const bar = $('progress');
  if (whole) {
    bar.max = whole;
    bar.value = Math.min(got, whole);
    $('loading-word').textContent = T.loaded(Math.min(100, Math.floor(got * 100 / whole)));
  } else {
    $('loading-word').textContent = T.loadedBytes(Math.round(got / 1024));
  }
}

// The module's code, fetched and compiled once for every run of the page; the book and the
// line texts, fetched once too (each run writes them into its own file system).
let code = null;
function moduleCode() {
  if (!code) {
    code = fetched('hexora.wasm', loadingShows).then((bytes) => {
      if (!bytes) throw new Error('no module');
      return WebAssembly.compile(bytes);
    });
    code.catch(() => { code = null; });
  }
  return code;
}
let book = null;
const theBook = () => book || (book = fetched(bookName()));
let lineTexts = null;
const theLines = () => lineTexts ||
  (lineTexts = fetched(bookName().replace(/\.dat$/, '.lin')));

// A fresh run: a new module with the book in its file system, main() on a worker. The module
// is made at once, so that its worker starts while the code and the book are still on their
// way. With no book, the program finds no data file and says so itself.
function startRun() {
  setPhase('loading');
  const method = movingMethod();
  still = matchMedia('(prefers-reduced-motion: reduce)').matches;
  let files = [];
  // The factory fills this object in: it becomes the run's module.
  const module = {
    hexoraFrame: takeFrame,
    arguments: method ? [`--moving=${method}`] : [],
    instantiateWasm: (imports, receive) => {
      Promise.all([moduleCode(), theBook(), method ? theLines() : null])
        .then(([compiled, bytes, lines]) => {
          files = [['/hexora.dat', bytes], ['/hexora.lin', lines]];
          return WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance, compiled));
        })
        .catch(() => cannotRun(T.loadFailed));
      return {};
    },
    preRun: [() => {
      for (const [name, bytes] of files) if (bytes) module.FS.writeFile(name, bytes);
    }],
    onRuntimeInitialized: () => {
      module._web_still(still ? 1 : 0);
      run = module;
      place();
    },
    onExit: (status) => ended(status),
    // The exit has been told (onExit): only an error goes on as one.
    quit: (status, thrown) => { if (!thrown || thrown.name !== 'ExitStatus') throw thrown; },
    onAbort: (what) => ended('abort', T.stopped(what)),
    printErr: (line) => { notesLine.textContent += line + '\n'; },
  };
  Hexora(module);
}

// The method of the moving lines: the address's ?moving=coins or yarrow, else the one chosen
// here before (kept in localStorage), else none: the first hexagram alone.
const METHODS = ['coins', 'yarrow'];
function storedMethod() {
  try { return localStorage.getItem('hexora-moving') || ''; } catch (e) { return ''; }
}
function movingMethod() {
  const asked = new URLSearchParams(location.search).get('moving');
  if (asked !== null) return METHODS.includes(asked) ? asked : '';
  return METHODS.includes(storedMethod()) ? storedMethod() : '';
}

// The address with the book and the method in it (the English book and no method: without
// their parameters), the rest kept.
function addressWith(method, search = location.search, bookAsked = LANG) {
  const query = new URLSearchParams(search);
  if (bookAsked === 'ru') query.set('book', 'ru');
  else query.delete('book');
  if (method) query.set('moving', method);
  else query.delete('moving');
  const text = query.toString();
  return text ? `?${text}` : '?';
}

// A change of method is kept and taken to the address, and starts the reading anew with it,
// as a change of book does.
function chooseMethod() {
  const method = METHODS.includes(movingChoice.value) ? movingChoice.value : '';
  try {
    if (method) localStorage.setItem('hexora-moving', method);
    else localStorage.removeItem('hexora-moving');
  } catch (e) { /* not kept: the address still says it */ }
  location.search = addressWith(method);
}

// ---- The reading kept: in the address, to copy, in this browser's list.

// A reading as the address holds it: #reading=41, with moving lines &changing=3,4 and, where
// they lead to another hexagram, &to=44.
function readingFromAddress(hash = location.hash) {
  const query = new URLSearchParams(hash.replace(/^#/, ''));
  const number = (text) => /^\d{1,2}$/.test(text || '') && Number(text) >= 1 && Number(text) <= 64 ? Number(text) : null;
  const n = number(query.get('reading'));
  if (!n) return null;
  const changing = /^[1-6](,[1-6]){0,5}$/.test(query.get('changing') || '')
    ? [...new Set(query.get('changing').split(',').map(Number))].sort() : [];
  return { n, changing, to: changing.length ? number(query.get('to')) : null };
}

function readingHash({ n, changing, to }) {
  let hash = `#reading=${n}`;
  if (changing.length) hash += `&changing=${changing.join(',')}`;
  if (to) hash += `&to=${to}`;
  return hash;
}

// The lines of record n of a book, as the screen shows them (CP866, DOS text rules), or null.
const CP866_HIGH = 'АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмноп' +
  '░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀' +
  'рстуфхцчшщъыьэюяЁё╭╮╯╰→←↑↓÷±№¤■\u00a0';
function recordLines(bytes, n) {
  if (!bytes) return null;
  const end = bytes.indexOf(0x1a);
  const text = [...(end < 0 ? bytes : bytes.subarray(0, end))].filter((b) => b !== 0x0d)
    .map((b) => b >= 0x80 ? CP866_HIGH[b - 0x80] : b < 0x20 && b !== 0x0a ? ' ' : String.fromCharCode(b))
    .join('').split('\n');
  for (let at = 0; at < text.length;) {
    const header = text[at++];
    const count = Math.min(18, Math.max(0, (header.charCodeAt(1) || 0x40) - 0x40));
    if (header.charCodeAt(0) - 0x40 === n) return text.slice(at, at + count).map((line) => line.slice(0, 79));
    at += count;
  }
  return null;
}

// The words of a reading: the first hexagram's heading, and the one its moving lines lead to.
function readingTitle(first, last) {
  const trimmed = (heading) => heading.replace(/[\s.]+$/, '');
  return trimmed(first) + (last ? ` \u2192 ${trimmed(last)}` : '');
}

// The list of readings made in this browser: newest first, at most a dozen, each its address,
// its words and when it was made. Nothing of it leaves the browser.
const HISTORY = 'hexora-readings';
function keptList() {
  try {
    const list = JSON.parse(localStorage.getItem(HISTORY) || '[]');
    return Array.isArray(list) ? list.filter((item) => item && typeof item.address === 'string') : [];
  } catch (e) { return []; }
}
function showHistory() {
  const list = keptList();
  $('history-part').hidden = list.length === 0;
  $('history').replaceChildren(...list.map((item) => {
    const li = document.createElement('li');
    const link = words('a', String(item.title || item.address));
    link.href = item.address;
    const when = document.createElement('time');
    when.dateTime = item.at;
    when.textContent = new Date(item.at).toLocaleString(LANG);
    li.append(link, ' ', when);
    return li;
  }));
}

// The reading that just ended: into the address (a new entry, so Back comes back to it), the
// list, and the kept part of the page.
function keepReading() {
  const n = Number(RECORD_HEADING.exec(headings[0])[1]);
  const last = headings.length > 1 ? headings[headings.length - 1] : null;
  const to = last ? Number(RECORD_HEADING.exec(last)[1]) : null;
  const reading = { n, changing: movingSeen || [], to };
  const search = addressWith(movingMethod());
  const address = (search === '?' ? location.pathname : search) + readingHash(reading);
  history.pushState(null, '', address);
  const title = readingTitle(headings[0], last);
  try {
    const list = keptList().slice(0, 11);
    list.unshift({ address, title, at: new Date().toISOString() });
    localStorage.setItem(HISTORY, JSON.stringify(list));
  } catch (e) { /* not kept here: the address still holds it */ }
  showHistory();
  showKept(reading, title, null);
}

// The kept part: the reading's words, its moving lines and, for a reading from the address,
// its records' text from the book; the link and the copy.
function showKept(reading, title, records) {
  $('kept').hidden = false;
  const parts = [words('p', title)];
  parts[0].id = 'kept-title';
  if (reading.changing.length) parts.push(words('p', T.changing(reading.changing)));
  for (const nodes of records || []) parts.push(...nodes);
  $('kept-reading').replaceChildren(...parts);
  $('kept-link').href = location.href;
  document.title = `${title} \u00b7 ${pageTitle}`;
}

// The reading the address holds, shown from the book: on a visit by a link, a bookmark, a
// reload or Back.
async function keptFromAddress(travelled = false) {
  const reading = readingFromAddress();
  if (!reading) {
    $('kept').hidden = true;
    document.title = pageTitle;
    return;
  }
  const bytes = await theBook();
  const records = [];
  const firsts = [];
  for (const n of [reading.n, reading.to].filter(Boolean)) {
    const lines = recordLines(bytes, n);
    if (!lines) {
      records.push([words('p', T.notInBook(n))]);
      firsts.push(`${n}.`);
      continue;
    }
    const { nodes, first } = readingOf(lines, true, 'h3');
    records.push(nodes);
    firsts.push(first || `${n}.`);
  }
  const title = readingTitle(firsts[0], firsts[1]);
  showKept(reading, title, records);
  $('kept').dataset.from = 'address';
  if (travelled || statusLine.dataset.status === undefined) {
    delete statusLine.dataset.status;
    statusLine.replaceChildren(words('strong', title), '. ', T.keptSaid);
  }
}

// The reading as text and its link, for the clipboard.
async function copyReading() {
  const text = [...$('kept-reading').children].map((part) => part.textContent);
  if ($('kept').dataset.from !== 'address')
    text.push(...[...readingBox.children].map((part) => part.textContent));
  text.push(location.href);
  try {
    await navigator.clipboard.writeText(text.join('\n\n') + '\n');
    $('copied').textContent = T.copied;
  } catch (e) {
    $('copied').textContent = T.copyFailed;
  }
}

// ---- The page's start.

// Every word around the screen in the page's language.
function translate() {
  document.documentElement.lang = LANG;
  if (LANG !== 'en') document.title = T.title;
  for (const [id, key] of Object.entries({ heading: 'title', 'how-words': 'how', 'how-keys': 'howKeys',
    'how-touch': 'howTouch', 'book-label': 'book', 'show-text': 'showText', 'moving-label': 'movingLabel',
    'moving-none': 'movingNone', 'moving-coins': 'movingCoins', 'moving-yarrow': 'movingYarrow',
    'loading-word': 'loading', 'kept-heading': 'keptHeading', 'kept-link': 'link', copy: 'copy',
    'history-heading': 'historyHeading', 'history-note': 'historyNote', 'clear-history': 'clear' }))
    $(id).textContent = T[key];
  screenBox.setAttribute('aria-label', T.screen);
  textBox.setAttribute('aria-label', T.showText);
}

translate();
const pageTitle = document.title;  // the page's own, in its language
textButton.addEventListener('click', () => showText(textBox.classList.contains('hidden')));
$('copy').addEventListener('click', copyReading);
$('clear-history').addEventListener('click', () => {
  try { localStorage.removeItem(HISTORY); } catch (e) { /* nothing kept */ }
  showHistory();
});
// A book the address chooses is kept for the next visit, and the address shows the one in use.
if (BOOKS.includes(new URLSearchParams(location.search).get('book')))
  try { localStorage.setItem('hexora-book', LANG); } catch (e) { /* the address still says it */ }
$(`book-${LANG}`).setAttribute('aria-current', 'page');
// The books' links name their book and keep the method.
for (const id of BOOKS) {
  const query = new URLSearchParams({ book: id });
  if (movingMethod()) query.set('moving', movingMethod());
  $(`book-${id}`).search = `?${query}`;
}
movingChoice.value = movingMethod();
movingChoice.addEventListener('change', chooseMethod);
if (addressWith(movingMethod()) !== (location.search || '?')) {
  const search = addressWith(movingMethod());
  history.replaceState(null, '', (search === '?' ? location.pathname : search) + location.hash);
}
showHistory();
// Back, Forward or a link of the list: the reading of the address, said in the status.
const travelled = () => keptFromAddress(true);
addEventListener('popstate', travelled);
addEventListener('hashchange', travelled);

const missing = missingSupport();
if (missing) {
  cannotRun(missing);
  dispatchEvent(new Event('hexora-ready'));  // no module to wait for
} else {
  if (screenBox.getBoundingClientRect().width < SCREEN_W) showText(true);
  screenBox.focus();
  moduleCode();
  keptFromAddress();
  startRun();
}
