// SPDX-License-Identifier: MIT
// The page around the program: it starts a run on a fresh module, is the PC's keyboard (key
// presses on the screen and taps on it go to web_key, the keyboard interrupt), shows the
// frames the worker sends on the canvas, reads the screen as text once it comes to rest, and
// says how the run ended.
'use strict';

const screenBox = document.getElementById('screen');
const canvas = document.getElementById('canvas');
const textBox = document.getElementById('text');
const readingBox = document.getElementById('reading');
const textButton = document.getElementById('show-text');
const statusLine = document.getElementById('status');
const notesLine = document.getElementById('notes');
const againButton = document.getElementById('again');
const movingChoice = document.getElementById('moving');

const SCREEN_W = 640, SCREEN_H = 200, ROWS = 25;
const MAX_SIDE = 8192;  // the largest canvas side asked for

// What the exit status means, in the README's words.
const ENDINGS = {
  0: 'The consultation has ended.',
  1: 'The program works on a CGA monitor only (status 1).',
  2: 'The screen cannot show graphics: the hexagram\'s number is printed instead (status 2).',
  3: 'The data file cannot be opened (status 3).',
  4: 'Keyboard input ended while the program waited for a key (status 4).',
};

// Keys that only change other keys, or make no character of their own.
const NO_KEYSTROKE = new Set(['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'OS', 'Super',
  'Hyper', 'Fn', 'FnLock', 'CapsLock', 'NumLock', 'ScrollLock', 'Symbol', 'SymbolLock', 'Dead',
  'Process', 'Compose', 'Unidentified']);

// Keys whose default would move the page while the screen takes the keys.
const PAGE_MOVERS = new Set([' ', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'PageUp',
  'PageDown', 'Home', 'End', 'Backspace']);

let run = null;  // the module of the run in progress; null between runs
const picture = document.createElement('canvas');  // the 640x200 pixels of the last frame
picture.width = SCREEN_W;
picture.height = SCREEN_H;
let pendingFrame = null;
let frameAsked = false;

// What the reading shows: its screen's rows, the graphics screen the run last drew, and the
// first lines of the screens that showed a hexagram's record, in order.
let readRows = null;
let lastGraphics = null;
let headings = [];

// Why the program cannot run here, or null.
function missingSupport() {
  if (!window.crossOriginIsolated)
    return 'Hexora cannot start: this page is not cross-origin isolated, so the browser gives it ' +
      'no shared memory. Its server must send it with the headers ' +
      '"Cross-Origin-Opener-Policy: same-origin" and "Cross-Origin-Embedder-Policy: ' +
      'require-corp" (make serve does), or the browser must let the page\'s service worker add ' +
      'them (none runs on a page that is not https, nor in some private windows).';
  try {
    const memory = new WebAssembly.Memory({ initial: 1, maximum: 1, shared: true });
    if (memory.buffer instanceof SharedArrayBuffer) return null;
  } catch (e) { /* no shared memory for WebAssembly */ }
  return 'Hexora cannot start: this browser has no WebAssembly threads (shared memory and ' +
    'atomics).';
}

// The BIOS code of a key press: its ASCII byte (a control letter with Ctrl), Enter, Escape
// and Backspace as the PC codes them, 0 for any other key.
function biosCode(event) {
  const chars = [...event.key];
  if (chars.length === 1) {
    const c = chars[0].codePointAt(0);
    if (c >= 0x80) return 0;
    if (event.ctrlKey && /^[a-z]$/i.test(chars[0])) return c & 0x1f;
    return c;
  }
  return { Enter: 13, Escape: 27, Backspace: 8 }[event.key] || 0;
}

// Tab moves the focus, as everywhere on the page; it is never a keystroke.
function isKeystroke(event) {
  return event.key !== undefined && event.key !== 'Tab' && !NO_KEYSTROKE.has(event.key);
}

// Keys reach the program only from the screen; elsewhere they do what they do on any page.
screenBox.addEventListener('keydown', (event) => {
  if (!isKeystroke(event)) return;
  if (run) {
    run._web_key(biosCode(event));
    const bare = !event.ctrlKey && !event.altKey && !event.metaKey;
    if (bare && PAGE_MOVERS.has(event.key)) event.preventDefault();
  } else if (!event.repeat && againButton.hidden === false) {
    startRun();
  }
});

screenBox.addEventListener('pointerdown', (event) => {
  if (!event.isPrimary || event.button !== 0) return;
  if (run) run._web_key(0x20);
  else if (againButton.hidden === false) startRun();
});

againButton.addEventListener('click', () => { if (!run) startRun(); });

// A frame from the worker: kept until the next animation frame draws it. The reading follows
// the text screens, and a graphics screen once it is at rest or once the run leaves it.
function takeFrame(rgba, rows, graphics, resting) {
  pendingFrame = rgba;
  if (!frameAsked) {
    frameAsked = true;
    requestAnimationFrame(drawFrame);
  }
  rows = rows.split('\n').slice(0, ROWS);
  if (graphics) {
    lastGraphics = rows;
    if (resting) read(rows, true);
  } else {
    read(lastGraphics || rows, Boolean(lastGraphics));
  }
}

function drawFrame() {
  frameAsked = false;
  const rgba = pendingFrame;
  pendingFrame = null;
  if (!rgba) return;
  const pixels = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length);
  picture.getContext('2d').putImageData(new ImageData(pixels, SCREEN_W, SCREEN_H), 0, 0);
  paint();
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
const RECORD_HEADING = /^\d+\.\s/;  // a hexagram's record begins with its number

// The figure in words: the hexagram that the first line names, its lines from the bottom up.
function figureWords(lines, first) {
  const p = document.createElement('p');
  p.className = 'figure';
  const named = /^(\d+)\.?\s+(.+)$/.exec(first || '');
  if (named) {
    p.append(`The figure of hexagram ${named[1]}, `, words('span', named[2]), ', ');
  } else {
    p.append('The figure, ');
  }
  p.append(`from the bottom line up: ${[...lines].reverse().join(', ')}.`);
  return p;
}

// The screen's rows as a reading: on the graphics screen its first line as a heading, the
// rows between blank ones joined into paragraphs, the figure in words before the text beside
// it, the title and the banner as their words; on a text screen, its lines.
function readingOf(rows, graphics) {
  const nodes = [];
  let first = null;
  let paragraph = [];
  let figure = null;  // { at, lines } while the rows draw one
  const endParagraph = () => {
    if (paragraph.length) nodes.push(words('p', paragraph.join(' ')));
    paragraph = [];
  };
  const endFigure = () => {
    if (figure) nodes.splice(figure.at, 0, figureWords(figure.lines, first));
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
      figure.lines.push((bar[2] ? 'broken' : 'whole') + (bar[3] ? ', moving' : ''));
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
      nodes.push(words('h2', line));
    } else {
      paragraph.push(line);
    }
  }
  endFigure();
  endParagraph();
  return { nodes, first };
}

// Shows the screen's rows as the reading, unless it already shows them: one change of the
// live region for each screen read.
function read(rows, graphics) {
  if (readRows && readRows.graphics === graphics &&
      readRows.rows.join('\n') === rows.join('\n')) return;
  readRows = { rows, graphics };
  const { nodes, first } = readingOf(rows, graphics);
  if (graphics && first && RECORD_HEADING.test(first) && headings[headings.length - 1] !== first)
    headings.push(first);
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
// below, and the way to a new one.
function ended(status, said = ENDINGS[status] || `The program ended with status ${status}.`) {
  run = null;
  if (lastGraphics) read(lastGraphics, true);
  statusLine.replaceChildren();
  if (status === 0 && headings.length) {
    const trimmed = (heading) => heading.replace(/[\s.]+$/, '');
    statusLine.append(words('strong', trimmed(headings[0])));
    if (headings.length > 1) statusLine.append(' \u2192 ', words('strong', trimmed(headings[headings.length - 1])));
    statusLine.append('. ');
    showText(true);
  }
  statusLine.append(said);
  statusLine.dataset.status = String(status);
  againButton.hidden = false;
}

function russianBook() {
  return new URLSearchParams(location.search).get('book') === 'ru';
}

function bookName() {
  return russianBook() ? 'ru/hexora.dat' : 'hexora.dat';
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

// The address with the method in it (none: without the parameter), the rest kept.
function addressWith(method, search = location.search) {
  const query = new URLSearchParams(search);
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

// A fresh run: the book fetched, a new module with the book in its file system, main() on a
// worker. With no book, the program finds no data file and says so itself.
async function startRun() {
  againButton.hidden = true;
  statusLine.textContent = '';
  delete statusLine.dataset.status;
  notesLine.textContent = '';
  lastGraphics = null;
  headings = [];
  screenBox.focus();
  const method = movingMethod();
  const fetched = async (name) => {
    try {
      const response = await fetch(name);
      if (response.ok) return new Uint8Array(await response.arrayBuffer());
    } catch (e) { /* none: the program's own message follows */ }
    return null;
  };
  const book = await fetched(bookName());
  // The line texts beside the book, for the moving lines only.
  const lines = method ? await fetched(bookName().replace(/\.dat$/, '.lin')) : null;
  // The factory fills this object in: it becomes the run's module.
  const module = {
    hexoraFrame: takeFrame,
    arguments: method ? [`--moving=${method}`] : [],
    preRun: [() => {
      if (book) module.FS.writeFile('/hexora.dat', book);
      if (lines) module.FS.writeFile('/hexora.lin', lines);
    }],
    onRuntimeInitialized: () => {
      run = module;
      place();
      dispatchEvent(new Event('hexora-loaded'));  // the module is in: offline.js may go on
    },
    onExit: ended,
    // The exit has been told (onExit): only an error goes on as one.
    quit: (status, thrown) => { if (!thrown || thrown.name !== 'ExitStatus') throw thrown; },
    onAbort: (what) => ended('abort', `The program stopped: ${what}.`),
    printErr: (line) => { notesLine.textContent += line + '\n'; },
  };
  Hexora(module);
}

// The screen as text on request, then the first run with the keys on the screen. Where the
// screen is too narrow for its 640 pixels, its text is shown at once.
textButton.addEventListener('click', () => showText(textBox.classList.contains('hidden')));
document.getElementById(russianBook() ? 'book-ru' : 'book-en').setAttribute('aria-current', 'page');
// The books' links keep the method; the address shows the one in use.
for (const id of ['book-en', 'book-ru'])
  document.getElementById(id).search = addressWith(movingMethod(), id === 'book-ru' ? '?book=ru' : '');
movingChoice.value = movingMethod();
movingChoice.addEventListener('change', chooseMethod);
if (movingMethod() && new URLSearchParams(location.search).get('moving') !== movingMethod())
  history.replaceState(null, '', addressWith(movingMethod()) + location.hash);

const missing = missingSupport();
if (missing) {
  const explain = document.getElementById('explain');
  explain.textContent = missing;
  explain.hidden = false;
  dispatchEvent(new Event('hexora-loaded'));  // no module to wait for
} else {
  if (matchMedia('(hover: none) and (pointer: coarse)').matches)
    document.getElementById('touch').hidden = false;
  if (screenBox.getBoundingClientRect().width < SCREEN_W) showText(true);
  startRun();
}
