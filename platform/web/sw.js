// SPDX-License-Identifier: MIT
// The page's service worker: it keeps this build's files for use without the network, and
// sends every response with the headers that make the page cross-origin isolated, so the page
// gets shared memory from a host that cannot send them itself. The build writes the version
// (a hash of the files) and the list in: a new build is a new worker, which fills a cache of
// its own and drops the old one once no page of the old build is open.
'use strict';

const VERSION = '@VERSION@';
const FILES = [@FILES@];
const CACHE = `hexora-${VERSION}`;

const ISOLATION = {
  'Cross-Origin-Opener-Policy': 'same-origin',
  'Cross-Origin-Embedder-Policy': 'require-corp',
  'Cross-Origin-Resource-Policy': 'same-origin',
};

// Each file checked with the server, which answers 304 for what the page has just fetched. A
// file that cannot be had now is kept when the page next fetches it: the worker still serves
// the page isolated.
self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => Promise.all(FILES.map((file) =>
    cache.add(new Request(file, { cache: 'no-cache' })).catch(() => {})))));
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith('hexora-') && name !== CACHE) await caches.delete(name);
    // The page that installed the worker is served by it from now on: it reloads to be
    // isolated (offline.js). Not waited for: Firefox takes over a page's own workers too, and
    // one that never returns to its events (the program's thread, polling for a key) would
    // hold the activation, and with it every visit the worker serves, until the browser gives
    // up on the worker a minute later.
    self.clients.claim().catch(() => {});
  })());
});

// The response with the isolation headers added; one that cannot be read (another origin's)
// as it is.
function isolated(response) {
  if (response.type === 'opaque' || response.status === 0) return response;
  const headers = new Headers(response.headers);
  for (const [name, value] of Object.entries(ISOLATION)) headers.set(name, value);
  return new Response(response.body, { status: response.status,
    statusText: response.statusText, headers });
}

const KEPT = new Set(FILES.map((file) => new URL(file, self.location).href));

// The build's files from the cache (a page's address and its query, as ?book=ru, name
// index.html), anything else from the network; a file of the build that the cache lacks is
// kept once it comes.
async function answer(request) {
  const url = new URL(request.url);
  if (url.pathname.endsWith('/')) url.pathname += 'index.html';
  url.search = '';
  const cache = await caches.open(CACHE);
  const cached = await cache.match(url.href);
  if (cached) return isolated(cached);
  const response = await fetch(request);
  if (response.ok && KEPT.has(url.href)) await cache.put(url.href, response.clone());
  return isolated(response);
}

self.addEventListener('fetch', (event) => {
  const { request } = event;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  // A request that may only come from the cache would fail here: left to the browser.
  if (request.cache === 'only-if-cached' && request.mode !== 'same-origin') return;
  event.respondWith(answer(request));
});
