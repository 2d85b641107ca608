// The site's offline worker: the page, its script, the wasm, the packed content and the icons
// are kept in one cache named after their content (scripts/web-build.sh fills in the name and
// the list), and served from it first. A rebuilt site that changed nothing has the same name,
// so nothing is fetched again; one that changed installs beside the old cache and waits: the
// page in play keeps its version, the next start takes the new one, and the old cache is
// removed once the new worker takes over.
const CACHE = "@CACHE@";
const FILES = @FILES@;

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((c) => c.addAll(FILES.map((f) => new Request(f, {cache: "reload"})))));
});

// A page starting while an older one still runs asks for the new version at once.
self.addEventListener("message", (event) => {
  if (event.data === "take over") self.skipWaiting();
});

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith("quibbet-") && name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

self.addEventListener("fetch", (event) => {
  const req = event.request;
  if (req.method !== "GET") return;
  const url = new URL(req.url);
  if (url.origin !== self.location.origin) return;
  // The page under any address of the site's folder (./, index.html?scene=...) is the one page.
  const page = req.mode === "navigate" || url.pathname.endsWith("/") || url.pathname.endsWith("/index.html");
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const hit = await cache.match(page ? "./" : req, {ignoreSearch: page});
    return hit || fetch(req);
  })());
});
