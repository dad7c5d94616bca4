// Installs the page's service worker (sw.js), which keeps the page for use offline and gives
// it the isolation headers that its host may not send. A page that is not isolated reloads,
// once, as soon as the worker is there to serve it; until then the page's explanation of why
// it cannot run stays hidden, and it shows where no worker can be had or the reload did not
// help.
'use strict';

(() => {
  const TRIED = 'hexora-isolated-by-worker';
  const root = document.documentElement;
  const worker = 'serviceWorker' in navigator && window.isSecureContext
    ? navigator.serviceWorker : null;
  if (!worker) return;
  if (window.crossOriginIsolated) {
    sessionStorage.removeItem(TRIED);
  } else if (!sessionStorage.getItem(TRIED)) {
    root.setAttribute('data-isolating', '');
    worker.ready.then(() => {
      sessionStorage.setItem(TRIED, '1');
      location.reload();
    });
  }
  const giveUp = () => root.removeAttribute('data-isolating');
  worker.register('sw.js').then((registration) => {
    const installing = registration.installing;
    installing?.addEventListener('statechange', () => {
      if (installing.state === 'redundant') giveUp();
    });
  }, giveUp);
})();
