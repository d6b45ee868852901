// The playground's service worker: the site's files kept in the browser's
// cache (the page's own at the install, the others as they are fetched), so
// that the page opens again without the network. The network comes first (a
// new build is seen at once); the cache answers when it does not.
const kCache = "dezazur-playground";
const kSite = ["./", "index.html", "style.css", "app.js", "worklet.js", "dezazur.wasm"];

self.addEventListener("install", (e) => {
  e.waitUntil(caches.open(kCache).then((c) => c.addAll(kSite)).then(() => self.skipWaiting()));
});
self.addEventListener("activate", (e) => e.waitUntil(self.clients.claim()));

self.addEventListener("fetch", (e) => {
  const url = new URL(e.request.url);
  if (e.request.method != "GET" || url.origin != self.location.origin) return;
  e.respondWith((async () => {
    const cache = await caches.open(kCache);
    try {
      const response = await fetch(e.request);
      if (response.ok) await cache.put(e.request, response.clone());
      return response;
    } catch (err) {
      const kept = await cache.match(e.request, { ignoreSearch: true });
      if (kept) return kept;
      throw err;
    }
  })());
});
