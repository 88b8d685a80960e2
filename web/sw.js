// The offline copy of the game. Every build has its own cache, named by a digest of the files
// it ships (make_sw.js writes it below), filled whole on install. The page is served from the
// cache that installed it, so a new build never mixes with an old one; a new worker takes over
// at the next start of the game (the page asks it to once it has installed), and the old
// caches are removed then. The settings live in IndexedDB and are not touched.
'use strict';
const VERSION = '@VERSION@';
const FILES = @FILES@;
const PREFIX = 'playroom-';
const CACHE = PREFIX + VERSION;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // Fresh from the network, not from the browser's HTTP cache.
    await cache.addAll(FILES.map((f) => new Request(f, { cache: 'reload' })));
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

self.addEventListener('message', (event) => {
  if (event.data === 'playroom-take-over') self.skipWaiting();
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    // The query (?autoplay=...) does not change the file.
    const hit = await cache.match(request, { ignoreSearch: true });
    if (hit) return hit;
    return fetch(request);
  })());
});
