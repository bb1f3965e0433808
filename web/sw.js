// Service worker of the game's page. It keeps this build's own files (the list and their content
// hashes are written in by the build) in a cache named after the build, answers the page's
// requests for them from there, so a second visit starts with no network at all, and leaves every
// other request alone. Each download is checked against its hash before it is kept, so a cache
// never mixes two builds. A rebuilt page is a new sw.js (other hashes): the browser installs it
// on the next visit, it fills its own cache and, once active, drops the older ones; the visit
// after that runs the new build (docs/web.md).
'use strict';

const BUILD = '@VELQUIN_SW_BUILD@';
const FILES = @VELQUIN_SW_FILES@;  // file name under the page's folder -> SHA-256, hex
const CACHE = `velquin-${BUILD}`;

const urlOf = (name) => new URL(name, self.registration.scope).href;

async function hex(buffer) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', buffer));
  return Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    await Promise.all(Object.entries(FILES).map(async ([name, hash]) => {
      const response = await fetch(urlOf(name), { cache: 'no-store', credentials: 'same-origin' });
      if (!response.ok) throw new Error(`${name}: HTTP ${response.status}`);
      const body = await response.arrayBuffer();
      if (await hex(body) !== hash) throw new Error(`${name}: not the file of build ${BUILD}`);
      const type = response.headers.get('Content-Type');
      const headers = type ? { 'Content-Type': type } : {};
      await cache.put(urlOf(name), new Response(body, { headers }));
      // The page's address itself (the folder) is its index.html.
      if (name === 'index.html') await cache.put(urlOf(''), new Response(body, { headers }));
    }));
    await routeFromCache(event);
    await self.skipWaiting();  // the page loads everything at start: nothing of it is mid-way
  })());
});

// Where the browser offers it, it answers the page's own files (without a query) from this build's
// cache by itself, without starting this worker: on a second visit nothing waits for a script to
// start. A file the cache lacks goes to the network, and a request with a query (?autoplay=1),
// which the cache keys would not match, still comes to the fetch handler below.
async function routeFromCache(event) {
  if (typeof event.addRoutes !== 'function') return;
  const base = new URL(self.registration.scope).pathname;
  const paths = ['', ...Object.keys(FILES)].map((name) => base + name);
  try {
    await event.addRoutes(paths.map((pathname) => ({
      condition: { urlPattern: new URLPattern({ pathname, search: '' }) },
      source: { cacheName: CACHE },
    })));
  } catch (e) {
    console.warn(`sw: files answered by the worker itself (${e && e.message || e})`);
  }
}

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('velquin-') && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

// This build's cache, opened once per start of the worker.
let opened = null;
const openCache = () => opened || (opened = caches.open(CACHE));

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  // The query is the page's arguments (?autoplay=1): the same file answers every one.
  const name = url.pathname.slice(scope.pathname.length) || 'index.html';
  if (!Object.prototype.hasOwnProperty.call(FILES, name)) return;
  event.respondWith((async () => {
    const cached = await (await openCache()).match(urlOf(name));
    return cached || fetch(request);
  })());
});
