// SPDX-License-Identifier: MIT
// Installs the page's service worker (sw.js), which keeps the page for use offline and gives
// it the isolation headers that its host may not send. An isolated page registers it once its
// module is in; one that is not registers it at once and reloads, once, as soon as the worker
// is there to serve it; until then the page's explanation of why it cannot run stays hidden,
// and it shows where no worker can be had or the reload did not help.
'use strict';

(() => {
  const TRIED = 'hexora-isolated-by-worker';
  const root = document.documentElement;
  const worker = 'serviceWorker' in navigator && window.isSecureContext
    ? navigator.serviceWorker : null;
  if (!worker) return;
  const giveUp = () => root.removeAttribute('data-isolating');
  const register = () => worker.register('sw.js').then((registration) => {
    const installing = registration.installing;
    installing?.addEventListener('statechange', () => {
      if (installing.state === 'redundant') giveUp();
    });
  }, giveUp);
  if (window.crossOriginIsolated) {
    sessionStorage.removeItem(TRIED);
    // A new worker asks for every file again to keep it, which the browser answers from what
    // the page has fetched; so it is registered once the first prompt stands (page.js says so):
    // its requests then neither slow the page's way to the prompt nor meet the page's own
    // still under way (one for the module while the page's was still being read went to the
    // network for the whole module again, Firefox ESR 140).
    addEventListener('hexora-ready', register, { once: true });
    return;
  }
  if (!sessionStorage.getItem(TRIED)) {
    root.setAttribute('data-isolating', '');
    worker.ready.then(() => {
      sessionStorage.setItem(TRIED, '1');
      location.reload();
    });
  }
  register();
})();
