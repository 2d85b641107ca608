// Figures of the web build in headless chromium on the phone viewport: download sizes, the
// time from the page's start to its first drawn frame, the main thread's busy share on the
// shape board at rest (five spells of 6 s, and their median), and pictures of the menu and
// the board as the phone shows them (PICTURES/web-menu.png and web-toy.png, 720x1280).
//   node tests/web/measure.mjs build-web/site [PICTURES]
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import {arriveAt, dump, firstFrame, openPhone, pointOf, serve} from "./harness.mjs";

const site = process.argv[2] || "build-web/site";
const pictures = process.argv[3];
for (const f of ["index.wasm", "index.js", "index.data"]) {
  const bytes = fs.readFileSync(path.join(site, f));
  console.log(`${f}: ${(bytes.length / 1e6).toFixed(2)} MB, ${(zlib.gzipSync(bytes, {level: 9}).length / 1e6).toFixed(2)} MB gzipped`);
}
const {server, base} = await serve(site);
const {browser, context, page} = await openPhone();
try {
  const firsts = [];
  for (let i = 0; i < 5; ++i) {
    await (i === 0 ? page.goto(base) : page.reload());
    firsts.push(await firstFrame(page));
  }
  firsts.sort((a, b) => a - b);
  console.log(`first frame: ${firsts.map((t) => t.toFixed(0)).join(", ")} ms after the page's start (median ${firsts[2].toFixed(0)})`);
  await page.waitForTimeout(1500);
  if (pictures) await page.screenshot({path: path.join(pictures, "web-menu.png"), scale: "device"});

  const at = await pointOf(page, "Canvas/Toys/ShapeBoard");
  await page.touchscreen.tap(at.x, at.y);
  await arriveAt(page, "ShapeBoard");
  const star = await pointOf(page, "GameObject/Board/SideA/star");
  await page.waitForTimeout(1500);
  await page.touchscreen.tap(star.x, star.y);
  await page.waitForTimeout(2000);  // the press, its sound and the label settle
  if (pictures) await page.screenshot({path: path.join(pictures, "web-toy.png"), scale: "device"});

  const cdp = await context.newCDPSession(page);
  await cdp.send("Performance.enable");
  const metric = async () => Object.fromEntries((await cdp.send("Performance.getMetrics")).metrics.map((m) => [m.name, m.value]));
  const shares = [];
  for (let i = 0; i < 5; ++i) {
    const before = await metric();
    const framesBefore = (await dump(page)).frame;
    await page.waitForTimeout(6000);
    const after = await metric();
    const framesAfter = (await dump(page)).frame;
    const wall = after.Timestamp - before.Timestamp;
    const busy = after.TaskDuration - before.TaskDuration;
    shares.push((100 * busy) / wall);
    console.log(`shape board at rest: main thread busy ${((100 * busy) / wall).toFixed(2)}% of ${wall.toFixed(1)} s ` +
                `(script ${((100 * (after.ScriptDuration - before.ScriptDuration)) / wall).toFixed(2)}%), ` +
                `${framesAfter - framesBefore} game frames stepped`);
  }
  shares.sort((a, b) => a - b);
  console.log(`shape board at rest: median ${shares[2].toFixed(2)}%`);
} finally {
  await browser.close();
  server.close();
}
