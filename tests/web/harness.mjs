// Serving the web build from 127.0.0.1 and opening it in the system's chromium (headless,
// WebGL 2 on SwiftShader) on a phone's viewport with touch. Nothing leaves 127.0.0.1: the
// server listens there only, and every other request of the page is refused and recorded.
import {execFileSync} from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import {chromium} from "playwright-core";

/// The type served for each kind of file the site has (browser_test.mjs checks every file of
/// the site has one).
export const types = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8", ".wasm": "application/wasm",
  ".data": "application/octet-stream", ".webmanifest": "application/manifest+json", ".png": "image/png",
};

export function serve(site, port = 0, host = "127.0.0.1") {
  const root = path.resolve(site);
  const served = [];  // the paths asked for, in order
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, "http://127.0.0.1");
    served.push(url.pathname);
    const file = path.resolve(root, "." + decodeURIComponent(url.pathname === "/" ? "/index.html" : url.pathname));
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, {"Content-Type": types[path.extname(file)] || "application/octet-stream", "Cache-Control": "no-store"});
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(port, host, () => resolve({server, served, base: `http://${host}:${server.address().port}/`})));
}

function chromiumPath() {
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`]).toString().trim();
    } catch {}
  }
  throw new Error("no chromium on PATH (scripts/web-setup.sh installs it)");
}

export const phone = {viewport: {width: 360, height: 640}, deviceScaleFactor: 2, hasTouch: true, isMobile: true};

/// Chromium on a phone's viewport. With `profile` (a folder), a persistent context, as an
/// installed app has (installability, the offline worker); `init` runs before each page's own
/// scripts (stubs of the browser's storage or vibration); `viewport` another phone's size.
export async function openPhone({profile = null, init = null, viewport = phone.viewport} = {}) {
  const args = ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--autoplay-policy=user-gesture-required"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");  // chromium refuses root otherwise
  let browser, context;
  if (profile) {
    context = await chromium.launchPersistentContext(profile, {executablePath: chromiumPath(), headless: true, args, ...phone, viewport});
    browser = {close: () => context.close()};
  } else {
    browser = await chromium.launch({executablePath: chromiumPath(), headless: true, args});
    context = await browser.newContext({...phone, viewport});
  }
  if (init) await context.addInitScript(init);
  const refused = [];
  await context.route("**/*", (route) => {
    const u = new URL(route.request().url());
    if (u.hostname === "127.0.0.1") return route.continue();
    refused.push(u.href);
    return route.abort();
  });
  const errors = [];
  const watch = (page) => {
    page.on("pageerror", (e) => errors.push(String(e)));
    page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
    return page;
  };
  const page = watch(context.pages()[0] || await context.newPage());
  const newPage = async () => watch(await context.newPage());
  return {browser, context, page, newPage, refused, errors};
}

/// Waits for the page's first drawn frame; returns its time after the page's start (ms).
export async function firstFrame(page) {
  await page.waitForFunction(() => window.Module && Module.quibbetFirstFrameMs > 0, null, {timeout: 60000});
  return page.evaluate(() => Module.quibbetFirstFrameMs);
}

export const dump = (page) => page.evaluate(() => Module.quibbetDump());

/// Where a finger presses PATH, in CSS pixels.
export async function pointOf(page, p) {
  const at = await page.evaluate((p) => Module.quibbetPointOf(p), p);
  if (at.error) throw new Error(`${p}: ${at.error}`);
  return at;
}

/// Waits until `test(dump)` holds (the page's dump, polled); returns that dump.
export async function until(page, what, test, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const d = await dump(page);
    if (test(d)) return d;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}; scene ${d.scene}, frame ${d.frame}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

const shown = (d, p) => d.objects[p] && d.objects[p].activeInHierarchy;

/// After a press that opens SCENE: a full-screen ad shown on the way is closed with a finger,
/// as a player would; returns the dump once SCENE runs.
export async function arriveAt(page, scene) {
  const d = await until(page, `${scene} or an ad`, (d) => d.scene === scene || shown(d, "AdsOverlay/Screen"));
  if (d.scene === scene) return d;
  const at = await pointOf(page, "AdsOverlay/Screen/Close");
  await page.touchscreen.tap(at.x, at.y);
  return until(page, scene, (d) => d.scene === scene);
}
