// The web build played in a real browser with a finger, as a phone's player meets it:
//  1. installed and offline (a persistent profile): no installability errors, every file served
//     with its type; the menu, the shape board, a coin, a reload that keeps it, a two-finger tap
//     on a card that loads one scene; the screen kept on in a toy only; the mixed sound reaching
//     the worklet, silent with the sound switch off, at half the peak at half the volume; then
//     offline with the server stopped: the game starts, a press pays, the balance is kept; then a
//     rebuilt site with one changed file, taken on the next start and not before, and the old
//     cache gone;
//  2. two tabs: the second waits while the first plays and then plays on its balance; an award
//     adds to what the database holds, not to the page's copy;
//  3. a browser whose storage fails (every save over quota; no IndexedDB at all), without
//     vibration, with a notch: the notices on screen, the haptics switch, the layout.
//   node tests/web/browser_test.mjs build-web/site
import assert from "node:assert/strict";
import {execFileSync} from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import {arriveAt, dump, firstFrame, openPhone, pointOf, serve, types, until} from "./harness.mjs";

const site = path.resolve(process.argv[2] || "build-web/site");
const label = (d) => d.objects["Canvas/UIGroup/CoinPanel/CoinLabel"].text;
const boardLoads = (d) => d.loads.filter((l) => l.scene === "ShapeBoard").length;
const shown = (d, p) => d.objects[p] && d.objects[p].activeInHierarchy;
const step = (name) => console.log(`web: ${name}`);
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), "quibbet-web-"));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function tap(page, p) {
  const at = await pointOf(page, p);
  await page.touchscreen.tap(at.x, at.y);
}

async function openBoard(page) {
  await tap(page, "Canvas/Toys/ShapeBoard");
  const d = await arriveAt(page, "ShapeBoard");
  await page.waitForTimeout(300);  // the board's entrance
  return d;
}

// A press on a dimple not pressed since the board opened pays one coin: returns the balance
// after it.
async function pressPays(page, before, dimple = "star") {
  await tap(page, `GameObject/Board/SideA/${dimple}`);
  const d = await until(page, "the coin label to change", (d) => label(d) !== String(before));
  assert.equal(label(d), String(before + 1));
  assert.equal(d.settings.counter, before + 1);
  return before + 1;
}

const goHome = async (page) => {
  await tap(page, "Canvas/HomeButton");
  return arriveAt(page, "QuibbetMainMenu");
};

// The peak of what the worklet played since the last probe, and how many samples it played.
const probe = (page) => page.evaluate(() => Module.quibbetAudioProbe());

// The balance as the database holds it, read beside the game.
const stored = (page, key) => page.evaluate((key) => new Promise((resolve, reject) => {
  const open = indexedDB.open("quibbet", 1);
  open.onerror = () => reject(open.error);
  open.onsuccess = () => {
    const get = open.result.transaction("settings").objectStore("settings").get(key);
    get.onsuccess = () => { open.result.close(); resolve(get.result); };
  };
}), key);

async function installedAndOffline() {
  const {server, served, base} = await serve(site);
  const port = Number(new URL(base).port);
  const {browser, context, page, newPage, refused, errors} = await openPhone({profile: path.join(tmp, "profile")});
  let second = null;
  try {
    const cdp = await context.newCDPSession(page);
    await cdp.send("Browser.grantPermissions", {permissions: ["wakeLockScreen"]}).catch(() => {});
    await page.goto(base);
    step(`first frame ${(await firstFrame(page)).toFixed(0)} ms after the page's start`);
    let d = await dump(page);
    assert.equal(d.scene, "QuibbetMainMenu");
    const start = d.settings.counter ?? 0;
    await page.evaluate(() => navigator.serviceWorker.ready);
    const {installabilityErrors} = await cdp.send("Page.getInstallabilityErrors");
    assert.deepEqual(installabilityErrors, [], "installable");
    const {errors: manifestErrors} = await cdp.send("Page.getAppManifest");
    assert.deepEqual(manifestErrors, [], "the manifest reads cleanly");
    for (const f of fs.readdirSync(site)) {
      assert.ok(types[path.extname(f)], `${f} has a type to be served with`);
      const type = await page.evaluate(async (f) => (await fetch(f)).headers.get("content-type"), f);
      assert.equal(type, types[path.extname(f)], f);
    }
    step(`installable; ${fs.readdirSync(site).length} files served with their types`);

    // In the menu the screen may sleep; in a toy it is kept on.
    const wake = () => page.evaluate(() => ({lock: !!Module.quibbetWake.lock, wanted: Module.quibbetWake.wanted}));
    assert.deepEqual(await wake(), {lock: false, wanted: false});
    d = await openBoard(page);
    assert.equal(boardLoads(d), 1, "one load for one tap");
    assert.equal(label(d), String(start));
    let balance = await pressPays(page, start);
    d = await until(page, "the answer to persistent storage", (d) => d.settings["web/persisted"] !== undefined);
    assert.ok([0, 1].includes(d.settings["web/persisted"]), "the browser's answer is recorded");
    const wakeInToy = await wake();
    assert.equal(wakeInToy.wanted, true);
    const hasWakeLock = await page.evaluate(() => !!navigator.wakeLock);
    if (hasWakeLock) {
      await page.waitForFunction(() => !!Module.quibbetWake.lock, null, {timeout: 5000});
      // The browser drops the lock when the page is hidden; shown again, the page takes it anew.
      await page.evaluate(() => Module.quibbetWake.lock.release());
      await page.waitForFunction(() => !Module.quibbetWake.lock);
      await page.evaluate(() => document.dispatchEvent(new Event("visibilitychange")));
      await page.waitForFunction(() => !!Module.quibbetWake.lock && Module.quibbetWake.taken === 2, null, {timeout: 5000});
    }
    step(`a dimple paid: label ${balance}; screen kept on in the toy (${hasWakeLock ? "lock held" : "no wake lock here"})`);

    // The press reached the speaker: the worklet played the mixer's samples, not silence.
    await page.waitForTimeout(400);
    let p = await probe(page);
    assert.ok(p.played > 0 && p.peak > 0.05, `a press is heard: ${JSON.stringify(p)}`);
    const loud = p.peak;

    // Home: the lock goes; the sound switch off; a press is silent, in this run and after a reload.
    d = await goHome(page);
    balance = d.settings.counter;
    assert.deepEqual(await wake(), {lock: false, wanted: false});
    await tap(page, "Canvas/SettingsButton");
    await tap(page, "Canvas/Settings/Box/Sound");
    d = await until(page, "the sound switch", (d) => d.settings["comfort/soundOff"] === 1);
    assert.equal(d.objects["Canvas/Settings/Box/Sound/Label"].text, "Sound: off");
    await tap(page, "Canvas/Settings/Box/CloseButton");
    for (const again of [false, true]) {
      if (again) {
        await page.reload();
        await firstFrame(page);
      }
      await openBoard(page);
      await probe(page);
      balance = await pressPays(page, balance);
      await page.waitForTimeout(400);
      p = await probe(page);
      assert.ok(p.played > 0 && p.peak === 0, `silent with sound off${again ? " after a reload" : ""}: ${JSON.stringify(p)}`);
      await goHome(page);
    }
    // Sound on again at half the volume: the same press at half the peak (each press varies its
    // level by a few percent), then the volume back to full.
    const volume = async (button, to) => {
      await tap(page, `Canvas/Settings/Box/${button}`);
      return until(page, `the volume at ${to}%`, (d) => d.settings["comfort/volume"] === to);
    };
    await tap(page, "Canvas/SettingsButton");
    await tap(page, "Canvas/Settings/Box/Sound");
    await until(page, "the sound switch", (d) => d.settings["comfort/soundOff"] === 0);
    for (let v = 90; v >= 50; v -= 10) d = await volume("VolumeDown", v);
    assert.equal(d.objects["Canvas/Settings/Box/Volume/Label"].text, "50%");
    await tap(page, "Canvas/Settings/Box/CloseButton");
    await openBoard(page);
    await probe(page);
    balance = await pressPays(page, balance);
    await page.waitForTimeout(400);
    p = await probe(page);
    const half = p.peak / loud;
    assert.ok(p.played > 0 && half > 0.42 && half < 0.58, `half the peak at 50%: ${half.toFixed(3)} of ${loud.toFixed(3)}`);
    await goHome(page);
    await tap(page, "Canvas/SettingsButton");
    for (let v = 60; v <= 100; v += 10) await volume("VolumeUp", v);
    await tap(page, "Canvas/Settings/Box/CloseButton");
    step(`sound: peak ${loud.toFixed(3)} on, ${p.peak.toFixed(3)} at 50%, 0 with the switch off (also after a reload)`);

    // Two fingers on one card at once: one load.
    const loadsBefore = boardLoads(await dump(page));
    const at = await pointOf(page, "Canvas/Toys/ShapeBoard");
    const points = [{x: at.x - 6, y: at.y, id: 1}, {x: at.x + 6, y: at.y + 4, id: 2}];
    await cdp.send("Input.dispatchTouchEvent", {type: "touchStart", touchPoints: points});
    await page.waitForTimeout(80);
    await cdp.send("Input.dispatchTouchEvent", {type: "touchEnd", touchPoints: []});
    d = await arriveAt(page, "ShapeBoard");
    await page.waitForTimeout(500);
    d = await dump(page);
    assert.equal(boardLoads(d), loadsBefore + 1, `one load for a two-finger tap: ${JSON.stringify(d.loads)}`);
    step("two fingers on a card: one load");

    // Offline, the server gone: the game starts from the worker's cache and plays.
    const cachesBefore = await page.evaluate(() => caches.keys());
    assert.equal(cachesBefore.length, 1, `one cache: ${cachesBefore}`);
    await context.setOffline(true);
    server.close();
    server.closeAllConnections();
    const asked = served.length;
    await page.reload();
    step(`offline: first frame ${(await firstFrame(page)).toFixed(0)} ms after the page's start`);
    d = await dump(page);
    assert.equal(d.settings.counter, balance, "the balance offline");
    await openBoard(page);
    balance = await pressPays(page, balance);
    await page.reload();
    await firstFrame(page);
    assert.equal((await dump(page)).settings.counter, balance, "the balance after an offline reload");
    assert.equal(served.length, asked, "nothing reached the server");
    step(`offline: a press paid, balance ${balance} kept`);

    // A rebuilt site with one changed file, served again where the old one was.
    const build = path.join(tmp, "build");
    fs.mkdirSync(build);
    for (const f of ["index.js", "index.wasm", "index.data"]) fs.copyFileSync(path.join(site, f), path.join(build, f));
    fs.writeFileSync(path.join(build, "index.html"), fs.readFileSync(path.join(site, "index.html"), "utf8").replace("<title>", "<!-- rebuilt --><title>"));
    const site2 = path.join(tmp, "site2");
    execFileSync("scripts/web-site.sh", [build, site2], {cwd: path.resolve(path.dirname(new URL(import.meta.url).pathname), "../..")});
    const changed = fs.readdirSync(site2).filter((f) => !fs.readFileSync(path.join(site2, f)).equals(fs.readFileSync(path.join(site, f))));
    assert.deepEqual(changed.sort(), ["index.html", "sw.js"], "one file changed, and the worker's cache name with it");
    const again = await serve(site2, port);
    await context.setOffline(false);
    const rebuilt = (pg) => pg.evaluate(() => document.head.innerHTML.includes("rebuilt"));
    // The page in play finds the new version and keeps its own; the new one waits beside it.
    await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
    await page.waitForFunction(async () => {
      const r = await navigator.serviceWorker.getRegistration();
      return !!r.waiting;
    }, null, {timeout: 30000, polling: 200});
    assert.equal(await rebuilt(page), false);
    assert.equal((await page.evaluate(() => caches.keys())).length, 2, "the new cache made beside the old");
    await page.waitForTimeout(1000);
    assert.equal(await rebuilt(page), false, "the game in play keeps its version");
    // The next start, with the old page gone, takes the new version and removes the old cache.
    await page.close();
    second = await newPage();
    await second.goto(base);
    await firstFrame(second);
    assert.equal(await rebuilt(second), true, "the next start runs the new version");
    await second.waitForFunction(async (old) => {
      const keys = await caches.keys();
      return keys.length === 1 && keys[0] !== old;
    }, cachesBefore[0], {timeout: 10000, polling: 200});
    assert.equal((await dump(second)).settings.counter, balance, "the balance in the new version");
    again.server.close();
    step("a rebuilt site: taken on the next start, the old cache removed");

    assert.deepEqual(refused, [], "no request leaves 127.0.0.1");
    assert.deepEqual(errors, [], "no error in the page");
  } finally {
    await browser.close();
    server.close();
  }
}

async function twoTabs() {
  const {server, base} = await serve(site);
  const {browser, page, newPage, errors} = await openPhone();
  try {
    await page.goto(base);
    await firstFrame(page);
    await openBoard(page);
    let balance = await pressPays(page, (await dump(page)).settings.counter ?? 0);

    // A second tab waits, saying why, while the first plays on.
    const other = await newPage();
    await other.goto(base);
    await other.waitForFunction(() => /open in another tab/.test(document.getElementById("status").textContent), null, {timeout: 20000});
    balance = await pressPays(page, balance, "circle");
    await sleep(500);
    assert.equal(await other.evaluate(() => !!Module.quibbetFirstFrameMs), false, "the second tab waits");

    // The first closes: the second starts on the whole balance and adds to it.
    await page.close();
    await firstFrame(other);
    assert.equal((await dump(other)).settings.counter, balance, "the second tab has every coin of the first");
    await openBoard(other);
    balance = await pressPays(other, balance);
    step(`two tabs: the second waited, then played on (balance ${balance})`);

    // An award adds inside the database's transaction: coins another writer stored meanwhile stay.
    await other.evaluate(() => new Promise((resolve) => {
      const open = indexedDB.open("quibbet", 1);
      open.onsuccess = () => {
        const tx = open.result.transaction("settings", "readwrite");
        const s = tx.objectStore("settings");
        const get = s.get("counter");
        get.onsuccess = () => s.put(get.result + 100, "counter");
        tx.oncomplete = () => { open.result.close(); resolve(); };
      };
    }));
    balance = await pressPays(other, balance, "circle");
    await other.waitForFunction(() => Module.quibbetStore.written === Module.quibbetStore.writes, null, {timeout: 5000});
    assert.equal(await stored(other, "counter"), balance + 100, "the award added to what the database held");
    step("an award adds to the stored balance, not the page's copy");
    assert.deepEqual(errors, [], "no error in the page");
  } finally {
    await browser.close();
    server.close();
  }
}

// Browsers whose storage fails, without vibration, with a notch.
async function failingStorage() {
  const {server, base} = await serve(site);
  try {
    // Every save over quota: the coin panel says the coins are not kept.
    {
      const {browser, page} = await openPhone({init: () => {
        IDBObjectStore.prototype.put = function () { throw new DOMException("the quota is used up", "QuotaExceededError"); };
        delete Navigator.prototype.vibrate;
      }});
      try {
        await page.goto(base);
        await firstFrame(page);
        await tap(page, "Canvas/SettingsButton");
        let d = await until(page, "the settings panel", (d) => shown(d, "Canvas/Settings/Box/Haptics/Label"));
        assert.equal(d.objects["Canvas/Settings/Box/Haptics/Label"].text, "Haptics: not available");
        await tap(page, "Canvas/Settings/Box/Haptics");
        await page.waitForTimeout(200);
        d = await dump(page);
        assert.equal(d.objects["Canvas/Settings/Box/Haptics/Label"].text, "Haptics: not available", "no switch to flip");
        assert.equal(d.settings["comfort/hapticsOff"], undefined);
        await tap(page, "Canvas/Settings/Box/CloseButton");
        await openBoard(page);
        await tap(page, "GameObject/Board/SideA/star");
        await tap(page, "GameObject/Board/SideA/circle");
        const notice = "Canvas/UIGroup/CoinPanel/SavingNotice/Text";
        d = await until(page, "the not-saved notice", (d) => shown(d, notice) && /2 coins not saved/.test(d.objects[notice].text));
        assert.match(d.objects[notice].text, /QuotaExceededError.*\n.*lost if the game is closed now/s);
        step(`every save over quota: "${d.objects[notice].text.replace("\n", " ")}"; no haptics switch without vibration`);
      } finally {
        await browser.close();
      }
    }
    // No IndexedDB at all: said over the scene at start; a notch keeps the buttons clear.
    {
      const {browser, context, page} = await openPhone({init: () => {
        IDBFactory.prototype.open = function () { throw new DOMException("storage is switched off", "SecurityError"); };
      }});
      try {
        await page.goto(base);
        await firstFrame(page);
        const d = await until(page, "the start notice", (d) => shown(d, "SettingsNotice/Box/Text"));
        assert.match(d.objects["SettingsNotice/Box/Text"].text, /cannot be kept in this browser \(no IndexedDB: SecurityError\)/);
        step(`no IndexedDB: "${d.objects["SettingsNotice/Box/Text"].text.replace("\n", " ")}"`);

        const before = await pointOf(page, "Canvas/SettingsButton");
        const cdp = await context.newCDPSession(page);
        await cdp.send("Emulation.setSafeAreaInsetsOverride", {insets: {top: 44, bottom: 30, left: 0, right: 0}});
        await page.waitForFunction((y) => Module.quibbetPointOf("Canvas/SettingsButton").y !== y, before.y, {timeout: 5000});
        const after = await pointOf(page, "Canvas/SettingsButton");
        assert.ok(after.y >= before.y + 40, `the settings button moved below the notch: ${before.y} -> ${after.y}`);
        step(`a notch of 44 px: the top button from ${before.y.toFixed(0)} to ${after.y.toFixed(0)} px`);
      } finally {
        await browser.close();
      }
    }
  } finally {
    server.close();
  }
}

let failed = false;
try {
  await installedAndOffline();
  await twoTabs();
  await failingStorage();
  step("all passed");
} catch (e) {
  failed = true;
  console.error(e);
} finally {
  fs.rmSync(tmp, {recursive: true, force: true});
}
process.exit(failed ? 1 : 0);
