// The page around the program: it starts a run on a fresh module, is the PC's keyboard (key
// presses and taps go to web_key, the keyboard interrupt), shows the frames the worker sends
// on the canvas and as text, and says how the run ended.
'use strict';

const screenBox = document.getElementById('screen');
const canvas = document.getElementById('canvas');
const rowsBox = document.getElementById('rows');
const statusLine = document.getElementById('status');
const notesLine = document.getElementById('notes');
const againButton = document.getElementById('again');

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

// Keys whose default would move the page while the screen has the keys.
const PAGE_MOVERS = new Set([' ', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'PageUp',
  'PageDown', 'Home', 'End', 'Backspace']);

let run = null;  // the module of the run in progress; null between runs
let shownRows = new Array(ROWS).fill(null);
const picture = document.createElement('canvas');  // the 640x200 pixels of the last frame
picture.width = SCREEN_W;
picture.height = SCREEN_H;
let pendingFrame = null;
let frameAsked = false;

for (let i = 0; i < ROWS; i++) rowsBox.appendChild(document.createElement('div'));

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

// The BIOS code of a key press: its ASCII byte (a control letter with Ctrl), Enter, Escape,
// Backspace and Tab as the PC codes them, 0 for any other key.
function biosCode(event) {
  const chars = [...event.key];
  if (chars.length === 1) {
    const c = chars[0].codePointAt(0);
    if (c >= 0x80) return 0;
    if (event.ctrlKey && /^[a-z]$/i.test(chars[0])) return c & 0x1f;
    return c;
  }
  return { Enter: 13, Escape: 27, Backspace: 8, Tab: 9 }[event.key] || 0;
}

function isKeystroke(event) {
  return event.key !== undefined && !NO_KEYSTROKE.has(event.key);
}

window.addEventListener('keydown', (event) => {
  if (!isKeystroke(event)) return;
  if (run) {
    run._web_key(biosCode(event));
    const bare = !event.ctrlKey && !event.altKey && !event.metaKey;
    if (bare && PAGE_MOVERS.has(event.key)) event.preventDefault();
  } else if (!event.repeat && againButton.hidden === false) {
    // The button takes its own Enter and Space as a click.
    if (event.target === againButton && (event.key === 'Enter' || event.key === ' ')) return;
    startRun();
  }
});

screenBox.addEventListener('pointerdown', (event) => {
  if (!event.isPrimary || event.button !== 0) return;
  if (run) run._web_key(0x20);
  else if (againButton.hidden === false) startRun();
});

againButton.addEventListener('click', () => { if (!run) startRun(); });

// A frame from the worker: kept until the next animation frame draws it.
function takeFrame(rgba, rows) {
  pendingFrame = { rgba, rows };
  if (frameAsked) return;
  frameAsked = true;
  requestAnimationFrame(drawFrame);
}

function drawFrame() {
  frameAsked = false;
  const frame = pendingFrame;
  pendingFrame = null;
  if (!frame) return;
  const pixels = new Uint8ClampedArray(frame.rgba.buffer, frame.rgba.byteOffset, frame.rgba.length);
  picture.getContext('2d').putImageData(new ImageData(pixels, SCREEN_W, SCREEN_H), 0, 0);
  paint();
  showRows(frame.rows.split('\n'));
}

// The picture enlarged by whole numbers on the canvas; the browser scales the canvas smoothly
// down to the frame.
function paint() {
  const context = canvas.getContext('2d');
  context.imageSmoothingEnabled = false;
  context.drawImage(picture, 0, 0, canvas.width, canvas.height);
}

function showRows(rows) {
  for (let i = 0; i < ROWS; i++) {
    const text = rows[i] || '';
    if (shownRows[i] === text) continue;
    shownRows[i] = text;
    rowsBox.children[i].textContent = text;
  }
}

// Places the canvas in the box by the window program's rule, in device pixels.
function place() {
  if (!run) return;
  const box = screenBox.getBoundingClientRect();
  const ratio = window.devicePixelRatio || 1;
  const at = run._web_layout(Math.round(box.width * ratio), Math.round(box.height * ratio),
    MAX_SIDE) >> 2;
  const [x, y, w, h, kx, ky] = run.HEAP32.slice(at, at + 6);
  if (canvas.width !== SCREEN_W * kx || canvas.height !== SCREEN_H * ky) {
    canvas.width = SCREEN_W * kx;
    canvas.height = SCREEN_H * ky;
  }
  Object.assign(canvas.style, { left: `${x / ratio}px`, top: `${y / ratio}px`,
    width: `${w / ratio}px`, height: `${h / ratio}px` });
  paint();
}

new ResizeObserver(place).observe(screenBox);

// The run is over: its status in words, and the way to a new one.
function ended(status, words = ENDINGS[status] || `The program ended with status ${status}.`) {
  run = null;
  statusLine.textContent = words;
  statusLine.dataset.status = String(status);
  againButton.hidden = false;
}

function bookName() {
  return new URLSearchParams(location.search).get('book') === 'ru' ? 'ru/hexora.dat' : 'hexora.dat';
}

// A fresh run: the book fetched, a new module with the book in its file system, main() on a
// worker. With no book, the program finds no data file and says so itself.
async function startRun() {
  againButton.hidden = true;
  statusLine.textContent = '';
  delete statusLine.dataset.status;
  notesLine.textContent = '';
  let book = null;
  try {
    const response = await fetch(bookName());
    if (response.ok) book = new Uint8Array(await response.arrayBuffer());
  } catch (e) { /* no book: the program's own message follows */ }
  // The factory fills this object in: it becomes the run's module.
  const module = {
    hexoraFrame: takeFrame,
    preRun: [() => { if (book) module.FS.writeFile('/hexora.dat', book); }],
    onRuntimeInitialized: () => { run = module; place(); },
    onExit: ended,
    onAbort: (what) => ended('abort', `The program stopped: ${what}.`),
    printErr: (line) => { notesLine.textContent += line + '\n'; },
  };
  Hexora(module);
}

// The books' links, the text rows on request, then the first run.
document.getElementById('show-rows').addEventListener('click', (event) => {
  event.preventDefault();
  rowsBox.classList.toggle('hidden');
});

const missing = missingSupport();
if (missing) {
  const explain = document.getElementById('explain');
  explain.textContent = missing;
  explain.hidden = false;
} else {
  if (matchMedia('(hover: none) and (pointer: coarse)').matches)
    document.getElementById('touch').hidden = false;
  startRun();
}
