// The web build played in a real browser with a finger: menu, shape board, a coin, a reload
// that keeps it, and a two-finger tap on a card that loads one scene.
//   node tests/web/browser_test.mjs build-web/site
import assert from "node:assert/strict";
import {arriveAt, dump, firstFrame, openPhone, pointOf, serve, until} from "./harness.mjs";

const site = process.argv[2] || "build-web/site";
const {server, base} = await serve(site);
const {browser, context, page, refused, errors} = await openPhone();
const label = (d) => d.objects["Canvas/UIGroup/CoinPanel/CoinLabel"].text;
const boardLoads = (d) => d.loads.filter((l) => l.scene === "ShapeBoard").length;
const step = (name) => console.log(`web: ${name}`);
let failed = false;
try {
  await page.goto(base);
  await firstFrame(page);
  let d = await dump(page);
  assert.equal(d.scene, "QuibbetMainMenu");
  const start = d.settings.counter ?? 0;
  step(`menu open, balance ${start}`);

  // A finger on the shape board's card opens it (through the background load).
  let at = await pointOf(page, "Canvas/Toys/ShapeBoard");
  await page.touchscreen.tap(at.x, at.y);
  d = await arriveAt(page, "ShapeBoard");
  assert.equal(boardLoads(d), 1, "one load for one tap");
  assert.equal(label(d), String(start));
  step("shape board open");

  // A finger on a dimple pays one coin, shown on the label and stored.
  await page.waitForTimeout(300);  // the board's entrance
  at = await pointOf(page, "GameObject/Board/SideA/star");
  await page.touchscreen.tap(at.x, at.y);
  d = await until(page, "the coin label to change", (d) => label(d) !== String(start));
  assert.equal(label(d), String(start + 1));
  assert.equal(d.settings.counter, start + 1);
  step(`a dimple paid: label ${label(d)}`);

  // Reloaded at once, the page still has the coin.
  await page.reload();
  await firstFrame(page);
  d = await dump(page);
  assert.equal(d.scene, "QuibbetMainMenu");
  assert.equal(d.settings.counter, start + 1, "the balance after a reload");
  step(`reloaded: balance ${d.settings.counter}`);

  // Two fingers on one card at once: one load.
  at = await pointOf(page, "Canvas/Toys/ShapeBoard");
  const cdp = await context.newCDPSession(page);
  const points = [{x: at.x - 6, y: at.y, id: 1}, {x: at.x + 6, y: at.y + 4, id: 2}];
  await cdp.send("Input.dispatchTouchEvent", {type: "touchStart", touchPoints: points});
  await page.waitForTimeout(80);
  await cdp.send("Input.dispatchTouchEvent", {type: "touchEnd", touchPoints: []});
  await arriveAt(page, "ShapeBoard");
  await page.waitForTimeout(500);
  d = await dump(page);
  assert.equal(boardLoads(d), 1, `one load for a two-finger tap: ${JSON.stringify(d.loads)}`);
  assert.equal(d.scene, "ShapeBoard");
  step("two fingers on a card: one load");

  assert.deepEqual(refused, [], "no request leaves 127.0.0.1");
  assert.deepEqual(errors, [], "no error in the page");
  step("all passed");
} catch (e) {
  failed = true;
  console.error(e);
} finally {
  await browser.close();
  server.close();
}
process.exit(failed ? 1 : 0);
